#include "designer/properties/write_point_choice.h"

#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/encoder/command_encoder.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/properties/catalogue_defaults.h"
#include "kit/edit/line_edit.h"
#include "widgets/ui_helpers.h"

#include <QListWidgetItem>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

namespace tmsl {

LumoraQt::ComboBoxMenu *PointChoiceBox::createComboMenu()
{
    LumoraQt::ComboBoxMenu *menu = LumoraQt::ComboBox::createComboMenu();
    auto *search = new LumoraQt::LineEdit(menu);
    search->setObjectName(QStringLiteral("pointChoiceSearch"));
    search->setPlaceholderText(translated("搜索点名或分类"));
    const QSize hint = search->sizeHint();
    search->setFixedSize(qMax(hint.width(), width()), hint.height());
    menu->addWidget(search, true);

    connect(search, &QLineEdit::textChanged, menu, [menu](const QString &text) {
        const QString needle = text.trimmed();
        LumoraQt::MenuActionListWidget *view = menu->view();
        // Row 0 is the search field itself and always stays.
        for (int row = 1; row < view->count(); ++row) {
            QListWidgetItem *item = view->item(row);
            item->setHidden(!item->text().contains(needle, Qt::CaseInsensitive));
        }
    });

    // The kit marks the current entry as the menu's default before it knows about the search row,
    // so the mark is put right once the entries are in. The field takes the focus first: a row
    // widget taking the focus makes its own row the list's current one.
    const QPointer<LumoraQt::LineEdit> guardedSearch(search);
    QTimer::singleShot(0, menu, [this, menu, guardedSearch] {
        if (guardedSearch)
            guardedSearch->setFocus();
        const int index = currentIndex();
        const QList<QAction *> actions = menu->menuActions();
        if (index >= 0 && index + 1 < actions.size())
            menu->setDefaultAction(actions.at(index + 1));
    });
    return menu;
}

QString pointChoiceLabel(const QJsonObject &point)
{
    QString text = point.value(QLatin1String("name")).toString();
    const QString group = dataPointGroup(point).trimmed();
    if (!group.isEmpty())
        text += QStringLiteral("  ·  ") + group;
    const QString unit = point.value(QLatin1String("unit")).toString().trimmed();
    if (!unit.isEmpty())
        text += QStringLiteral(" (%1)").arg(unit);
    return text;
}

void fillWritePointChoices(LumoraQt::ComboBox *comboBox, const Project &project, const QJsonArray &widgets,
                           const QJsonObject &properties, const QString &widgetType)
{
    if (!comboBox)
        return;
    const QSignalBlocker blocker(comboBox);
    comboBox->clear();
    comboBox->addItem(translated("手动填写地址"), QIcon(), QString());

    const QString key = writePointKey(CommandEncoder::prop(properties, QStringLiteral("commandMode")));
    if (key.isEmpty())
        return;
    const QString current = CommandEncoder::prop(properties, key);
    QJsonObject probe = properties;
    // Inputs never decide which points are writable.
    probe.remove(QLatin1String("commandInputs"));
    // One index and one resolver serve every probe: a long point list would otherwise walk the
    // widget tree once per point.
    const DataPointIndex index(project.logic);
    const RouteResolver resolver(widgets, project.parserType());
    const QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        const QString name = point.value(QLatin1String("name")).toString();
        probe.insert(key, name);
        if (resolvePointWrite(probe, index, resolver, nullptr, widgetType, ModbusParserChoice::ChooseAtConnect))
            comboBox->addItem(pointChoiceLabel(point), QIcon(), name);
    }
    if (!current.isEmpty() && comboBox->findData(current) < 0)
        comboBox->addItem(translated("%1（当前模式不可用）").arg(current), QIcon(), current);
    selectValue(comboBox, current);
}

QString writePointTargetText(const Project &project, const QJsonArray &widgets, const QJsonObject &properties,
                             const QString &pointName)
{
    const QJsonObject point = findDataPoint(project.logic, pointName);
    QJsonObject binding = point.value(QLatin1String("binding")).toObject();
    // An absent target or endpoint removes the key (inserting Undefined removes it).
    const QJsonValue target = properties.value(QLatin1String("commandTargetId"));
    binding.insert(QStringLiteral("sourceCardId"), target);
    QJsonValue endpoint = properties.value(QLatin1String("commandEndpoint"));
    if (binding.value(QLatin1String("parseMode")).toString() == ParseMode::Modbus) {
        binding.insert(QStringLiteral("mbSlaveFilter"), properties.value(QLatin1String("mbSlave")));
        // A missing target names no widget, not one that lacks an id.
        if (target.isString()) {
            const QString targetId = target.toString();
            visitWidgets(widgets, [&](const QJsonObject &widget) {
                if (widget.value(QLatin1String("id")).toString() != targetId)
                    return true;
                if (widget.value(QLatin1String("type")).toString() == WidgetType::MqttConfigCard)
                    endpoint = propertyTextOrDefault(widget.value(QLatin1String("properties")).toObject(),
                                                     WidgetType::MqttConfigCard, QStringLiteral("defaultPublish"));
                return false;
            });
        }
    }
    binding.insert(QStringLiteral("sourceEndpoint"), endpoint);
    return dataPointSourceText(binding);
}

} // namespace tmsl
