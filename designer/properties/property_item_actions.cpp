// What the item form's dialog buttons do: each opens its dialog, and writes the answer back only
// into the item it was opened for, and only while the form still shows that item.
#include "designer/properties/property_editor.h"

#include "comm/modbus/modbus_slave_store.h"
#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "core/encoder/frame_template_rules.h"
#include "core/pointmap/modbus_map.h"
#include "core/protocol/data_route.h"
#include "core/protocol/frame_templates.h"
#include "core/protocol/modbus_area.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/can/can_card_editors.h"
#include "designer/can/can_signal_editor.h"
#include "designer/can/project_can_signals.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/import/modbus_point_import_dialog.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/enum_mapping_editor.h"
#include "designer/properties/property_editor_p.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "runtime/app_dialog.h"
#include "runtime/hmi_widget.h"
#include "widgets/tables/modbus_slave_table.h"
#include "widgets/ui_helpers.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tmsl {

// Turns a click on an item form button into a change of the item or the project. runItemFormAction
// looks the action name up and calls one free function with the editor. A typical handler reads
// the shown item, asks through a callable in actionDialogs, whose defaults are set here, and
// stores the answer. The item can be deleted or deselected before the answer comes, so a handler
// that writes a dialog's answer into the item keeps a QPointer and tests it with
// actionItemStillShown first. Single values go through commitProperty; groups are set directly and
// announced once afterwards.
ItemActionDialogs::ItemActionDialogs()
    : enumMapping(&tmsl::editEnumMapping), canSignals(&tmsl::editCanSignals),
      reviewCanSignals(&tmsl::reviewCanSignalEdit), canSignal(&tmsl::chooseCanSignal),
      canMessage(&tmsl::chooseCanMessage), canInitialMapping(&tmsl::editCanInitialMapping),
      canReceiveFilter(&tmsl::editCanReceiveFilter), modbusPoints(&tmsl::importModbusPoints),
      dataPoint([](PropertyEditor &editor, const QJsonObject &binding, const QString &name) {
          // The last two defaults are methods of the editor, so they receive it as an argument
          // instead of holding a pointer to it.
          editor.addDataPoint(binding, name, nullptr);
      }),
      frameTemplates([](PropertyEditor &editor, const LinkParser::Format &format, const QString &selectedId) {
          editor.manageFrameTemplates(format, selectedId);
      })
{
}

namespace {

// Whether the item a dialog was opened for is still there and still shown.
bool actionItemStillShown(const PropertyEditor &editor, const QPointer<CanvasItem> &opened)
{
    // The QPointer turns null when the item is deleted. Without the first test, a deleted item and
    // an editor that shows nothing would compare equal, and the caller would go on to use a null
    // item.
    return opened && editor.item == opened;
}

// Reads the raw property map, so a key that is absent or holds something other than a string gives
// an empty text. The item must not be null.
QString actionStoredText(const CanvasItem *item, const QString &key)
{
    return item->properties.value(key).toString();
}

// The asset folder that relative file names of the item resolve against.
QString actionAssetFolder(const PropertyEditor &editor)
{
    // The project's folder wins. Only without a project is the hosted widget asked, and with
    // neither project nor item the folder is empty.
    if (editor.project)
        return editor.project->assetBaseDir();
    return editor.item ? editor.item->hostedWidget()->assetBaseDir() : QString();
}

// A dialog button's caption again after its value was written.
void actionRecaption(const PropertyEditor &editor, const QString &key, const QString &caption)
{
    // A missing row gives a null field, and the cast also gives null for a field that is no
    // button. A form rebuilt in the meantime therefore needs no test by the caller.
    if (auto *button = qobject_cast<QAbstractButton *>(editor.rows.value(key).second))
        button->setText(caption);
}

// Rebuilds from the event loop, after the handler and the click that started it have returned. Qt
// drops the queued call if the editor is destroyed before then.
void actionQueueRebuild(PropertyEditor &editor)
{
    QMetaObject::invokeMethod(&editor, &PropertyEditor::rebuild, Qt::QueuedConnection);
}

// The connection and endpoint that the item sends to, handed to the CAN choosers. Either part is
// empty while nothing is stored for it.
DataRoute actionCommandRoute(const CanvasItem *item)
{
    return DataRoute{actionStoredText(item, QStringLiteral("commandTargetId")), actionStoredText(item, QStringLiteral("commandEndpoint"))};
}

// ---- Enumerations ----

void actEditEnumTables(PropertyEditor &editor)
{
    // This variant edits the tables of the project itself, so it has nothing to do without one,
    // unlike actEditEnumMapping.
    if (!editor.item || !editor.item->meta || !editor.project)
        return;
    const QPointer<CanvasItem> opened = editor.item;
    // Snapshots from before the dialog opens: the arguments stay valid even if the item or the
    // project goes away while it is open.
    const QJsonObject properties = opened->properties;
    const QJsonObject tables = editor.project->enumTables;
    const std::optional<EnumMappingEdit> result =
        editor.actionDialogs.enumMapping(opened->meta->type, properties, tables, true, editor.window());
    // The project is tested again as well, because the tables are written into it and it may have
    // been taken from the editor while the dialog was open.
    if (!result || !actionItemStillShown(editor, opened) || !editor.project)
        return;
    // Must be compared before the assignment below; afterwards both sides are equal and the change
    // would go unannounced.
    const bool tablesChanged = result->enumTables != editor.project->enumTables;
    editor.project->enumTables = result->enumTables;
    // The tables are stored first, so whatever reacts to the new table name already finds that
    // table in the project.
    editor.commitProperty(QStringLiteral("enumTable"), result->enumTable, QString());
    if (tablesChanged)
        Q_EMIT editor.projectSettingsChanged(QString());
}

// Edits the item's own text list together with its table choice. It also works without a project:
// the dialog then gets no tables and a false flag, and its table result is not stored anywhere.
void actEditEnumMapping(PropertyEditor &editor)
{
    if (!editor.item || !editor.item->meta)
        return;
    const QPointer<CanvasItem> opened = editor.item;
    const QJsonObject tables = editor.project ? editor.project->enumTables : QJsonObject();
    const QJsonObject properties = opened->properties;
    const std::optional<EnumMappingEdit> result = editor.actionDialogs.enumMapping(
        opened->meta->type, properties, tables, editor.project != nullptr, editor.window());
    if (!result || !actionItemStillShown(editor, opened))
        return;
    // A value that equals the present one is not written again, so an accepted dialog touches just
    // the keys that differ.
    const auto storeChanged = [&opened](const QString &key, const QJsonValue &value) {
        if (opened->propertyValue(key) != value)
            opened->setPropertyValue(key, value);
    };
    storeChanged(QStringLiteral("textList"), result->textList);
    storeChanged(QStringLiteral("enumTable"), result->enumTable);
    // The effects belong to this type alone; for other types the result's effects are ignored, so
    // that they gain no stray property.
    if (opened->meta->type == QLatin1String("LEDIndicator"))
        storeChanged(QStringLiteral("ledEffects"), result->ledEffects);
    // One of the two signals goes out, not both. A change of the tables concerns the whole project
    // and is reported as such, which then also stands for the item's new values.
    if (editor.project && result->enumTables != editor.project->enumTables) {
        editor.project->enumTables = result->enumTables;
        Q_EMIT editor.projectSettingsChanged(QString());
    } else {
        Q_EMIT editor.modified(QString());
    }
    // Slots connected to the signals above run at once and may select or delete items, so the
    // earlier test no longer holds here.
    if (actionItemStillShown(editor, opened)) {
        // The button sits in the "textList" row, but its caption names the table. With the table
        // "Modes" stored it reads "编辑枚举 · Modes".
        actionRecaption(editor, QStringLiteral("textList"),
                  enumMappingCaption(opened->propertyValue(QStringLiteral("enumTable")).toString()));
    }
}

// ---- CAN cards ----

void actEditCanSignals(PropertyEditor &editor)
{
    if (!editor.item)
        return;
    const QPointer<CanvasItem> opened = editor.item;
    const QString cardId = opened->id;
    // Filled by the review below and applied only after the dialog has been accepted. It stays
    // empty when there is no project or the text did not change.
    std::optional<Project> staged;
    // The dialog calls this with the edit it is about to save, and false refuses it. The locals
    // are captured by reference, so it may be called only while canSignals is running.
    const auto review = [&editor, &opened, &staged, &cardId](const CanSignalEdit &edit, QWidget *dialog) {
        // Another card shown now: saving would land in the wrong card.
        if (!actionItemStillShown(editor, opened))
            return false;
        // Without a project there is nothing to check the edit against, and an unchanged text
        // needs no check. Both are accepted without a draft.
        if (!editor.project || edit.inlineSignals == actionStoredText(opened.data(), QStringLiteral("canSignals")))
            return true;
        // The review works on a copy, so refusing it leaves the open project as it was. The copy
        // takes its widgets from currentWidgets, which is given the scene, instead of keeping the
        // list stored in the project.
        Project copy = *editor.project;
        copy.widgets = currentWidgets(editor.project, editor.scene);
        std::optional<Project> reviewed = editor.actionDialogs.reviewCanSignals(std::move(copy), cardId, edit, dialog);
        if (!reviewed)
            return false;
        staged = std::move(reviewed);
        return true;
    };
    const QJsonObject properties = opened->properties;
    const std::optional<CanSignalEdit> result =
        editor.actionDialogs.canSignals(editor.project, properties, editor.window(), review);
    if (!result || !actionItemStillShown(editor, opened))
        return;
    // Saving an unchanged text ends here, without a commit, a signal or a rebuild.
    if (result->inlineSignals == actionStoredText(opened.data(), QStringLiteral("canSignals")))
        return;
    // The review returns a whole project, so the whole draft is applied and not just this card's
    // text. The form is rebuilt because its rows were made from the state before. Without a draft
    // it is an ordinary change of one property.
    if (staged && editor.project) {
        editor.applyProjectDraft(*staged);
        Q_EMIT editor.projectSettingsChanged(QString());
        actionQueueRebuild(editor);
    } else {
        editor.commitProperty(QStringLiteral("canSignals"), result->inlineSignals, QString());
    }
}

// Serves both text properties of a CAN card. "canFilter" selects the receive filter; any other key
// is treated as the initial mapping, so a new key needs its own branch here and in the caption
// below.
void actEditCanCardText(PropertyEditor &editor, const QString &key)
{
    if (!editor.item)
        return;
    const QPointer<CanvasItem> opened = editor.item;
    // These dialogs get the complete card as JSON, not only its property map.
    const QJsonObject card = opened->toJson();
    const std::optional<QString> text = key == QLatin1String("canFilter")
        ? editor.actionDialogs.canReceiveFilter(editor.project, card, editor.window())
        : editor.actionDialogs.canInitialMapping(editor.project, card, editor.window());
    if (!text || !actionItemStillShown(editor, opened))
        return;
    editor.commitProperty(key, *text, QString());
    // Committing can set off a rebuild or a change of selection, so the item is tested a second
    // time before its button is touched.
    if (!actionItemStillShown(editor, opened))
        return;
    // The caption is made from what is stored now rather than from the answer, so it shows the
    // value that the commit really left.
    const QString stored = actionStoredText(opened.data(), key);
    actionRecaption(editor, key,
              key == QLatin1String("canFilter") ? canReceiveFilterCaption(stored) : canInitialMappingCaption(stored));
}

// ---- Modbus slave cards ----

// The text of the slave's initial registers from the table editor; nothing when cancelled.
std::optional<QString> actAskSlaveInitialValues(PropertyEditor &editor, const QJsonObject &card, const QString &folder)
{
    // The dialog reuses the slave table widget and needs its catalogue entry. Without the entry
    // the result is the same as a cancel, and nothing is written.
    const WidgetMeta *meta = WidgetRegistry::instance().find(u"ModbusSlaveTable");
    if (!meta)
        return std::nullopt;
    auto *dialog = new AppDialog(translated("Modbus 从站初始值"), editor.window());
    dialog->setObjectName(QStringLiteral("modbusInitialValuesDialog"));
    dialog->setPreferredSize(QSize(640, 535));
    auto *form = new QFormLayout();
    auto *area = new LumoraQt::ComboBox(dialog);
    area->setObjectName(QStringLiteral("modbusInitialValuesArea"));
    addValueItems(area, ModbusArea::options());
    area->setCurrentIndex(0);
    form->addRow(new LumoraQt::BodyLabel(translated("寄存器区"), dialog), area);
    dialog->viewLayout()->addLayout(form);
    auto *hint = new LumoraQt::CaptionLabel(translated("双击值可修改，保存后作为从站启动时的初始值。"), dialog);
    hint->setWordWrap(true);
    dialog->viewLayout()->addWidget(hint);
    auto *table = new ModbusSlaveTableWidget(*meta, dialog);
    table->setObjectName(QStringLiteral("modbusInitialValuesTable"));
    table->setAssetBaseDir(folder);
    // The area box is connected further down, so its first choice has to be passed to the table by
    // hand. Otherwise the table would start without a chosen area.
    table->setProperties(QJsonObject{{QStringLiteral("mbArea"), selectedValue(area)}});
    // The table is given the address of card. The caller's copy lives until askDialog below has
    // returned.
    table->showDesign(&card, false, true);
    dialog->viewLayout()->addWidget(table, 1);
    // With the table as context the connection ends when the table does, so the lambda cannot run
    // on a deleted one.
    QObject::connect(area, &LumoraQt::ComboBox::currentIndexChanged, table, [area, table] {
        table->setProperties(QJsonObject{{QStringLiteral("mbArea"), selectedValue(area)}});
    });
    // The values are read in the callback, while the table still exists; a cancelled dialog gives
    // nothing.
    return askDialog(dialog, [table](AppDialog &) { return table->initialValues(); });
}

void actEditSlaveInitialValues(PropertyEditor &editor)
{
    if (!editor.item)
        return;
    const QPointer<CanvasItem> opened = editor.item;
    const QJsonObject card = opened->properties;
    const std::optional<QString> text = actAskSlaveInitialValues(editor, card, actionAssetFolder(editor));
    if (!text || !actionItemStillShown(editor, opened))
        return;
    editor.commitProperty(QStringLiteral("slaveInit"), *text, QString());
    if (actionItemStillShown(editor, opened)) {
        actionRecaption(editor, QStringLiteral("slaveInit"),
                  slaveInitialValuesCaption(actionStoredText(opened.data(), QStringLiteral("slaveInit"))));
    }
}

// The dialog gets the editor's edit hooks and a route that names this item as the connection, with
// no endpoint. Nothing comes back to be stored here, so the item needs no second test.
void actImportModbusMap(PropertyEditor &editor)
{
    if (!editor.item)
        return;
    editor.actionDialogs.modbusPoints(editor.edits, DataRoute{editor.item->id, QString()}, editor.window());
}

// Works without a dialog: it loads the attached map, derives the slave's properties from it and
// writes them in one go.
void actApplyModbusMapToSlave(PropertyEditor &editor)
{
    if (!editor.item)
        return;
    const std::optional<ModbusMap> map = ModbusMap::loadAttachment(
        actionAssetFolder(editor), editor.item->propertyValue(QStringLiteral("modbusMapFile")).toString());
    // A map that does not load ends the action without a message; only the visibility of the rows
    // is brought up to date.
    if (!map) {
        editor.updateVisibility();
        return;
    }
    QString warning;
    const std::optional<QJsonObject> properties = ModbusSlaveStore::propertiesForMap(*map, &warning);
    const QString title = translated("按点表初始化从站");
    if (!properties) {
        // The warning can come with either outcome. Without properties it is the reason for the
        // failure and is sent with the flag true; with them it is a remark, sent with false after
        // the values are in place.
        if (!warning.isEmpty())
            Q_EMIT editor.message(title, warning, true);
        return;
    }
    // All values are set before the single signal below, so a listener does not see a
    // half-initialised slave.
    for (auto it = properties->begin(); it != properties->end(); ++it)
        editor.item->setPropertyValue(it.key(), it.value());
    Q_EMIT editor.modified(QString());
    // The values went around the rows, which still show the old ones until this refresh.
    editor.refreshForm();
    if (!warning.isEmpty())
        Q_EMIT editor.message(title, warning, false);
}

// ---- Parser settings ----

void actShowProjectParserSettings(PropertyEditor &editor)
{
    // Clearing the selection may already have moved the editor off the item. The test below covers
    // the case where it has not, for instance without a scene.
    if (editor.scene)
        editor.scene->clearSelection();
    if (editor.item)
        editor.showItem(nullptr);
    // Looked up only after the switch, because a row found earlier would belong to the item form
    // that was just replaced.
    QWidget *parser = editor.rows.value(QStringLiteral("parser")).second;
    if (!parser)
        return;
    // The new form has no geometry before its first layout pass.
    editor.restoreScroll(editor.verticalScrollBar()->value());
    editor.ensureWidgetVisible(parser, 50, 50);
}

// ---- CAN sends ----

void actChooseCanFrame(PropertyEditor &editor)
{
    if (!editor.item)
        return;
    const QPointer<CanvasItem> opened = editor.item;
    // The text in the line is preferred to the stored one, so an id that was typed but not yet
    // committed is what the chooser starts from.
    auto *line = qobject_cast<QLineEdit *>(editor.rows.value(QStringLiteral("canId")).second);
    const QString current = line ? line->text() : actionStoredText(opened.data(), QStringLiteral("canId"));
    const std::optional<CanSignalSelection> selection =
        editor.actionDialogs.canMessage(editor.project, currentWidgets(editor.project, editor.scene),
                                        actionCommandRoute(opened.data()), current, editor.window(), false);
    if (!selection || !actionItemStillShown(editor, opened))
        return;
    // The route is stored silently before the id is committed, so whoever reacts to the commit
    // sees the connection, endpoint and id that belong together.
    opened->setPropertyValue(QStringLiteral("commandTargetId"), selection->connection);
    opened->setPropertyValue(QStringLiteral("commandEndpoint"), selection->subChannel);
    // The form may have been rebuilt while the dialog was open.
    if (auto *shownLine = qobject_cast<QLineEdit *>(editor.rows.value(QStringLiteral("canId")).second)) {
        // The line has to show the new id, or it could commit its old text later. Blocking its
        // signals keeps this change from being taken for typing.
        const QSignalBlocker blocker(shownLine);
        shownLine->setText(selection->key);
    }
    editor.commitProperty(QStringLiteral("canId"), selection->key, QString());
    // The target and endpoint were set around their rows, so the form has to be built again to
    // show them.
    actionQueueRebuild(editor);
}

// The on and off values a switch writes; nothing when cancelled.
std::optional<QPair<QString, QString>> actAskSwitchWriteValues(PropertyEditor &editor, const QString &key)
{
    auto *dialog = new AppDialog(translated("开关写入值 · %1").arg(key), editor.window());
    dialog->setObjectName(QStringLiteral("switchWriteValuesDialog"));
    dialog->setPreferredSize(QSize(510, 280));
    auto *form = new QFormLayout();
    auto *onValue = new LumoraQt::LineEdit(dialog);
    onValue->setObjectName(QStringLiteral("switchOnValue"));
    // One and zero are only proposals; the user can replace both.
    onValue->setText(QStringLiteral("1"));
    auto *offValue = new LumoraQt::LineEdit(dialog);
    offValue->setObjectName(QStringLiteral("switchOffValue"));
    offValue->setText(QStringLiteral("0"));
    form->addRow(new LumoraQt::BodyLabel(translated("开启值"), dialog), onValue);
    form->addRow(new LumoraQt::BodyLabel(translated("关闭值"), dialog), offValue);
    dialog->viewLayout()->addLayout(form);
    // Both values are required, and blanks alone do not count. The answer is trimmed in the same
    // way, so " 5 " is returned as "5".
    dialog->setValidator([onValue, offValue] {
        return !onValue->text().trimmed().isEmpty() && !offValue->text().trimmed().isEmpty();
    });
    return askDialog(dialog, [onValue, offValue](AppDialog &) {
        return qMakePair(onValue->text().trimmed(), offValue->text().trimmed());
    });
}

// Points the item's sending at one CAN signal. A switch needs a second dialog for its two values,
// and nothing is written before that one is answered, so cancelling either leaves the item
// unchanged.
void actPickCanWriteSignal(PropertyEditor &editor)
{
    if (!editor.item || !editor.item->meta)
        return;
    const QPointer<CanvasItem> opened = editor.item;
    const std::optional<CanSignalSelection> selection =
        editor.actionDialogs.canSignal(editor.project, currentWidgets(editor.project, editor.scene),
                                       actionCommandRoute(opened.data()), QString(), editor.window(), false);
    if (!selection || !actionItemStillShown(editor, opened))
        return;
    const bool toggle = opened->meta->type == QLatin1String("ToggleSwitch");
    std::optional<QPair<QString, QString>> values;
    if (toggle) {
        values = actAskSwitchWriteValues(editor, selection->key);
        // The second dialog gives the item another chance to disappear, hence the repeated test.
        if (!values || !actionItemStillShown(editor, opened))
            return;
        opened->setPropertyValue(QStringLiteral("onCommand"), values->first);
        opened->setPropertyValue(QStringLiteral("offCommand"), values->second);
    }
    // The id is everything before the last dot: "Pump.State.Speed" is stored as "Pump.State". A
    // key without a dot clears the id.
    const qsizetype lastDot = selection->key.lastIndexOf(QLatin1Char('.'));
    opened->setPropertyValue(QStringLiteral("commandTargetId"), selection->connection);
    opened->setPropertyValue(QStringLiteral("commandEndpoint"), selection->subChannel);
    opened->setPropertyValue(QStringLiteral("canId"), lastDot < 0 ? QString() : selection->key.left(lastDot));
    // The placeholder stays in the text as it is: a signal named "Speed" gives "Speed={value}".
    opened->setPropertyValue(QStringLiteral("commandTemplate"), QString(selection->name + QStringLiteral("={value}")));
    // A template field chosen earlier does not belong to the new signal and is cleared.
    opened->setPropertyValue(QStringLiteral("sendFrameField"), QString());
    editor.rebuildKeepingScroll(editor.verticalScrollBar()->value());
    Q_EMIT editor.modified(QString());
}

// Uses the item only as the route to choose from and stores nothing in it, so there is no test for
// it after the dialog. The chosen signal becomes the binding of a new data point, which takes the
// signal's name.
void actCreateCanDataPoint(PropertyEditor &editor)
{
    if (!editor.item)
        return;
    const std::optional<CanSignalSelection> selection =
        editor.actionDialogs.canSignal(editor.project, currentWidgets(editor.project, editor.scene),
                                       DataRoute{editor.item->id, QString()}, QString(), editor.window(), true);
    if (!selection)
        return;
    const QJsonObject binding{{QStringLiteral("parseMode"), ParseMode::CanField.toString()},
                              {QStringLiteral("sourceCardId"), selection->connection},
                              {QStringLiteral("sourceEndpoint"), selection->subChannel},
                              {QStringLiteral("key"), selection->key}};
    editor.actionDialogs.dataPoint(editor, binding, selection->name);
}

// ---- Shared send templates ----

void actManageSendTemplates(PropertyEditor &editor)
{
    if (!editor.item)
        return;
    // A plain pointer is enough here, because the last use of the item comes before the dialog
    // opens.
    const CanvasItem *shown = editor.item.data();
    const QString mode = actionStoredText(shown, QStringLiteral("commandMode"));
    // The send mode decides the parser. The configuration stays empty unless that parser is "hex".
    LinkParser::Format format{FrameTemplates::sendParser(mode), QJsonObject()};
    if (format.parser == QLatin1String("hex")) {
        format.config = shown->properties.value(QStringLiteral("txFrame")).toObject();
        if (mode == QLatin1String("HEX")) {
            const QString header = actionStoredText(shown, QStringLiteral("frameHeader"));
            const QString tail = actionStoredText(shown, QStringLiteral("frameTail"));
            // In this mode the item's own header and tail take the place of those in the frame
            // configuration. With no configuration, header "AA" and no tail, the result holds
            // header "AA" and an empty footer. If all three are empty, it stays empty rather than
            // gaining two blank entries.
            if (!format.config.isEmpty() || !header.isEmpty() || !tail.isEmpty()) {
                format.config.insert(QStringLiteral("header"), header);
                format.config.insert(QStringLiteral("footer"), tail);
            }
        }
    }
    QString selected = actionStoredText(shown, QStringLiteral("sendFrameTemplateId"));
    const std::optional<FrameTemplates::Entry> entry =
        editor.project ? FrameTemplates::find(editor.project->frameTemplates, selected) : std::nullopt;
    // The stored template is preselected only if it still exists and has the parser of the present
    // mode. After a change of mode the manager may therefore open with no selection.
    if (!entry || entry->parser != format.parser)
        selected.clear();
    editor.actionDialogs.frameTemplates(editor, format, selected);
}

} // namespace

// The names are those the form passes when a button is clicked; a name that is not in the table
// does nothing. A new button needs an entry here under exactly the name its row uses.
void PropertyEditor::runItemFormAction(const QString &action)
{
    using Handler = void (*)(PropertyEditor &);
    // Built once on the first call. The two CAN text actions share one function and differ only in
    // the key they pass.
    static const QHash<QString, Handler> handlers = {
        {QStringLiteral("editEnumTables"), &actEditEnumTables},
        {QStringLiteral("editEnumMapping"), &actEditEnumMapping},
        {QStringLiteral("editCanSignals"), &actEditCanSignals},
        {QStringLiteral("editCanInitialMapping"),
         [](PropertyEditor &editor) { actEditCanCardText(editor, QStringLiteral("canTxInitialState")); }},
        {QStringLiteral("editCanReceiveFilter"),
         [](PropertyEditor &editor) { actEditCanCardText(editor, QStringLiteral("canFilter")); }},
        {QStringLiteral("editSlaveInitialValues"), &actEditSlaveInitialValues},
        {QStringLiteral("importModbusMap"), &actImportModbusMap},
        {QStringLiteral("applyModbusMapToSlave"), &actApplyModbusMapToSlave},
        {QStringLiteral("projectParserSettings"), &actShowProjectParserSettings},
        {QStringLiteral("chooseCanFrame"), &actChooseCanFrame},
        {QStringLiteral("pickCanWriteSignal"), &actPickCanWriteSignal},
        {QStringLiteral("createCanDataPoint"), &actCreateCanDataPoint},
        {QStringLiteral("manageSendTemplates"), &actManageSendTemplates},
    };
    const Handler handler = handlers.value(action);
    if (!handler)
        return;
    // The button that triggered the action belongs to the form; a rebuild while its dialog is open,
    // or the one its answer causes, must not delete it under its own click.
    const InteractionScope scope(this);
    handler(*this);
}

} // namespace tmsl
