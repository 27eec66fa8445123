// "配置 Modbus 连接": switches a byte-stream connection card to a Modbus parser from the binding
// form. It sits with the receive rows because the switch goes through their template review.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/text/translation.h"
#include "designer/frames/receive_template_choice.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/property_rows.h"
#include "kit/combo/combo_box.h"
#include "runtime/app_dialog.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace tmsl {

namespace {

// These three ids are the values the dialog's parser box offers. An id added there but not here
// would not count as Modbus, so a card already using it would be preselected by its type instead.
bool isModbusReceiveParser(const QString &parser)
{
    return parser == QLatin1String("modbus") || parser == QLatin1String("modbus_tcp")
        || parser == QLatin1String("modbus_ascii");
}

// The card's Modbus parser when it has one, else the usual variant of its transport.
QString proposedModbusParser(const Project &project, const QJsonArray &widgets, const QString &cardId)
{
    const QJsonObject card = widgetById(widgets, cardId);
    // The parser comes from the project's resolved receive format, not straight from the card's
    // defaultParser property.
    const QString parser = project.linkReceiveFormat(card.value(QStringLiteral("properties")).toObject()).parser;
    if (isModbusReceiveParser(parser))
        return parser;
    // Any type other than TcpConfigCard gets "modbus", which the dialog lists as Modbus RTU.
    return card.value(QStringLiteral("type")).toString() == QLatin1String("TcpConfigCard") ? QStringLiteral("modbus_tcp")
                                                                                           : QStringLiteral("modbus");
}

} // namespace

// Works on copies of the project throughout. The live project is touched only after the dialog is
// accepted, the parser really differs and the template review is confirmed; each earlier return
// leaves it as it was.
void PropertyEditor::editModbusConnection(const QString &cardId)
{
    if (!project)
        return;
    const InteractionScope scope(this);
    Project workingCopy = *project;
    // The scene holds the live widget tree; the draft applied below must not roll it back.
    const QJsonArray widgets = currentWidgets(project, scene);
    workingCopy.widgets = widgets;

    QPointer<AppDialog> dialog = new AppDialog(translated("配置 Modbus 连接"), window());
    dialog->setObjectName(QStringLiteral("modbusConnectionDialog"));
    dialog->setPreferredSize(QSize(490, 290));
    auto *form = new QFormLayout;
    auto *connection = new LumoraQt::ComboBox(dialog);
    connection->setObjectName(QStringLiteral("modbusConnectionCard"));
    RouteFilter filter;
    filter.transport = RouteTransport::Bytes;
    filter.modbusCriteria = false;
    for (const auto &[id, type] : routeConnections(widgets, filter, false, QStringLiteral("line"))) {
        const WidgetMeta *meta = WidgetRegistry::instance().find(type);
        const QString typeName = translated(meta ? meta->displayName : type);
        // The id is stored as the item's value and the text is display only, so selectedValue()
        // gives back an id that widgetById() can look up.
        connection->addItem(id + QStringLiteral(" · ") + typeName, QIcon(), id);
    }
    // When the given card is not among the listed connections, the first one is taken. With an
    // empty list nothing is selected, and the empty id is caught after the dialog.
    if (!selectValue(connection, cardId) && connection->count() > 0)
        connection->setCurrentIndex(0);
    auto *parser = new LumoraQt::ComboBox(dialog);
    parser->setObjectName(QStringLiteral("modbusConnectionParser"));
    parser->addItem(QStringLiteral("Modbus TCP"), QIcon(), QStringLiteral("modbus_tcp"));
    parser->addItem(QStringLiteral("Modbus RTU"), QIcon(), QStringLiteral("modbus"));
    parser->addItem(QStringLiteral("Modbus ASCII"), QIcon(), QStringLiteral("modbus_ascii"));
    // Holds workingCopy by reference, so it may run only while this function does. The dialog is
    // the connection's context, which ends the link when the dialog goes.
    const auto preselect = [&workingCopy, connection, parser] {
        selectValue(parser, proposedModbusParser(workingCopy, workingCopy.widgets, selectedValue(connection)));
    };
    // The signal is connected only afterwards, so the first proposal has to be made by hand. Later
    // changes of the connection replace the parser choice with that card's proposal.
    preselect();
    connect(connection, &LumoraQt::ComboBox::currentIndexChanged, dialog.data(), preselect);
    form->addRow(translated("连接"), connection);
    form->addRow(translated("解析模式"), parser);
    dialog->viewLayout()->addLayout(form);

    const std::optional<QPair<QString, QString>> choice = askDialog(dialog.data(), [](AppDialog &shown) {
        return qMakePair(selectedValue(shown.findChild<LumoraQt::ComboBox *>(QStringLiteral("modbusConnectionCard"))),
                         selectedValue(shown.findChild<LumoraQt::ComboBox *>(QStringLiteral("modbusConnectionParser"))));
    });
    if (!choice)
        return;
    const auto &[chosenCard, chosenParser] = *choice;
    const QJsonObject card = widgetById(widgets, chosenCard);
    if (chosenCard.isEmpty() || card.isEmpty())
        return;
    // Choosing the parser already in effect must end here, otherwise the reset below would wipe
    // the card's parserConfig and template references for nothing.
    if (workingCopy.linkReceiveFormat(card.value(QStringLiteral("properties")).toObject()).parser == chosenParser)
        return;

    // A second copy, because the review compares the state before with the state after.
    Project changed = workingCopy;
    // The config and both template references belong to the old parser and are emptied along with
    // the switch. A card on "hex" with two templates ends as "modbus_tcp", {}, "" and [].
    const QJsonObject changes{{QStringLiteral("defaultParser"), chosenParser},
                              {QStringLiteral("parserConfig"), QJsonObject()},
                              {QStringLiteral("receiveFrameTemplateId"), QString()},
                              {QStringLiteral("receiveFrameTemplateIds"), QJsonArray()}};
    if (!updateFrameProperties(changed.widgets, chosenCard, changes))
        return;
    if (!confirmReceiveTemplateSelection(workingCopy, changed, chosenCard, window()))
        return;
    // The draft goes in before the signal and the rebuild, so that listeners and the new form read
    // the changed project.
    applyProjectDraft(changed);
    Q_EMIT projectSettingsChanged(QString());
    queueRebuildKeepingScroll();
}

} // namespace tmsl
