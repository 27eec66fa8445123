// Which rows of what a widget sends are shown: command mode and text, templates, HEX framing,
// JSON, CAN, Modbus and S7 rows, trigger, periodic send, reply wait, data-point writes, send frame
// templates and the command's route. Refreshing a choice box here never commits: every refill
// blocks the box's signals.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_properties.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "core/encoder/frame_template_rules.h"
#include "core/logic/project_logic.h"
#include "core/protocol/hex_frame.h"
#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"
#include "designer/frames/receive_template_choice.h"
#include "designer/properties/command_preview_text.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/property_editor_p.h"
#include "designer/properties/property_rows.h"
#include "designer/properties/write_point_choice.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/spin/spin_box.h"
#include "widgets/ui_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace tmsl {

namespace {

// Values of commandMode that get branches of their own below, compared exactly as stored. Any
// other mode falls through to the general branches, such as the plain text reply placeholders in
// step 4.
const QString kCanMode = QStringLiteral("CAN");
const QString kHexMode = QStringLiteral("HEX");
const QString kModbusMode = QStringLiteral("Modbus");
const QString kS7Mode = QStringLiteral("S7");

// A null field or one that is not a QLineEdit is skipped, because qobject_cast gives null for
// both. Step 4 relies on this when the form has only one of the two reply rows.
void setPlaceholder(QWidget *field, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->setPlaceholderText(text);
}

// The text label of a row: the label itself, or the one inside the container that also holds the
// row's help button.
QLabel *rowLabel(QWidget *labelWidget)
{
    if (auto *label = qobject_cast<QLabel *>(labelWidget))
        return label;
    // findChild searches the container's descendants and gives null when there is no QLabel, so
    // callers must test the result.
    return labelWidget ? labelWidget->findChild<QLabel *>() : nullptr;
}

} // namespace

// Shows the help button beside commandTemplate in CAN mode only. A form without that button is
// left alone, since the lookup then gives a null pointer.
void PropertyEditor::updateCommandHelpButton()
{
    if (LumoraQt::TransparentToolButton *help = helpButtons.value(QStringLiteral("commandTemplate")))
        help->setVisible(item->propertyValue(QStringLiteral("commandMode")).toString() == kCanMode);
}

// Refreshes just the endpoint row of the command's route and always passes true as the last
// argument. updateSendRows ends with the same call but passes whether a route is needed at all.
void PropertyEditor::updateCommandRouteEndpoint()
{
    updateRouteEndpoint(QStringLiteral("commandTargetId"), QStringLiteral("commandEndpoint"), true);
}

// Recomputes every send row from the widget's current properties. The steps run in order and a
// later show() for a key overrides an earlier one: step 9 sets the rows of the mode, steps 13 to
// 17 refine them, and steps 18, 21, 23 and 24 only take rows away again. Moving a hiding step
// ahead of the step that shows the same key would bring the row back.
void PropertyEditor::updateSendRows()
{
    const WidgetMeta &meta = *item->meta;
    const QString &type = meta.type;
    const QJsonObject &properties = item->properties;
    const auto show = [this](const QString &key, bool visible) { setRowVisible(key, visible); };
    // A value that is not a string reads as empty here, so the comparisons and lookups below never
    // work on a converted number or bool.
    const auto text = [this](const QString &key) {
        const QJsonValue value = item->propertyValue(key);
        return value.isString() ? value.toString() : QString();
    };
    // Gives null for a key the form has no row for. The casts on the result then fail too, which
    // is how each block below skips rows that this widget type lacks.
    const auto field = [this](const QString &key) { return rows.value(key).second; };

    // Facts of the whole pass.
    const QString mode = text(QStringLiteral("commandMode"));
    const QString target = text(QStringLiteral("commandTargetId"));
    // An empty key means the mode has no write point. writePoint then stays empty as well, and the
    // command is treated as going through a route.
    const QString pointKey = writePointKey(mode);
    const QString writePoint = pointKey.isEmpty() ? QString() : properties.value(pointKey).toString();
    const bool sends = widgetSendsCommands(type, properties);
    const bool button = type == WidgetType::PushButton;
    const QString trigger = CommandEncoder::buttonTriggerMode(properties);
    // Widgets other than push buttons have no trigger choice and count as click triggered, so
    // steps 8, 15 and 25 can test this one flag without asking for the type again.
    const bool clickTrigger = !button || trigger == ButtonTrigger::Click;
    const bool momentary = button && sends && trigger == ButtonTrigger::Momentary;
    const QJsonArray widgets = currentWidgets(project, scene);
    using ListMode = CommandEncoder::InputListMode;
    // Stays None unless the widget sends and its type declares commandInputs, so a leftover input
    // list in the properties of another type has no effect on the rows.
    const ListMode listMode =
        sends && meta.prop(u"commandInputs") ? CommandEncoder::inputListMode(properties) : ListMode::None;
    const QList<CommandEncoder::CommandInput> inputs =
        listMode != ListMode::None ? CommandEncoder::commandInputs(properties) : QList<CommandEncoder::CommandInput>();
    // True when the command is built from inputs or frame fields instead of one value. It can be
    // false while listMode is set, namely when the list is still empty, which is why step 18 hides
    // the single command rows itself and does not rely on this flag.
    const bool structured = !inputs.isEmpty() || CommandEncoder::usesFrameFields(properties);
    // Whether a send template may frame this command: the mode needs a send parser, and an input
    // list that uses a frame sequence rules it out. Step 15 replaces the answer for CAN, so it is
    // final only from step 19 on.
    bool framed = sends && !FrameTemplates::sendParser(mode).isEmpty();
    if (listMode != ListMode::None && CommandEncoder::usesFrameSequence(properties))
        framed = false;
    // Takes a plain function pointer, so a lambda passed in must not capture anything. With no
    // inputs the answer is false.
    const auto someInput = [&inputs](bool (*uses)(QStringView)) {
        return std::any_of(inputs.cbegin(), inputs.cend(),
                           [uses](const CommandEncoder::CommandInput &input) { return uses(input.dataType); });
    };
    // A structured command has a type for each input, so one input that depends on byte order is
    // enough to need the row. Otherwise the widget's own dataType decides.
    const bool byteOrderNeeded = structured
        ? someInput([](QStringView dataType) { return usesByteOrder(dataType.toString()); })
        : usesByteOrder(text(QStringLiteral("dataType")));

    // 1. The route chooser offers the cards that can carry this command.
    if (auto *chooser = qobject_cast<ConnectionSourceEdit *>(field(QStringLiteral("commandTargetId"))))
        chooser->setSources(project, scene, CommandEncoder::sendRouteFilter(properties, type), target);
    // 2. Trigger.
    show(QStringLiteral("triggerMode"), button && sends);
    // 3. Reply wait.
    const bool replyPossible = sends && CommandEncoder::supportsReplyWait(properties);
    // A stored waitForReply counts only while the mode supports waiting. The value itself is not
    // changed here, so it applies again after switching back to a mode that does.
    const bool waiting = replyPossible && item->propertyValue(QStringLiteral("waitForReply")).toBool();
    // In HEX mode with waiting switched on, for example, all the reply rows appear except
    // replyCanId, which needs CAN mode as well.
    for (const QString &key : replyFields) {
        if (key == QLatin1String("waitForReply"))
            show(key, replyPossible);
        else if (key == QLatin1String("replyCanId"))
            show(key, waiting && mode == kCanMode);
        else
            show(key, waiting);
    }
    // 4. Reply placeholders follow the mode whether or not the rows are shown; only rows the form
    // has take texts.
    if (QWidget *canId = field(QStringLiteral("replyCanId")))
        setPlaceholder(canId, translated("如 7E8"));
    QWidget *success = field(QStringLiteral("replySuccess"));
    QWidget *failure = field(QStringLiteral("replyFailure"));
    if (success || failure) {
        if (mode == kCanMode) {
            setPlaceholder(success, translated("如 62 F1 90"));
            setPlaceholder(failure, translated("如 7F 22"));
        } else if (mode == kHexMode) {
            setPlaceholder(success, translated("如 AA 55 00，留空则收到任意回复即成功"));
            setPlaceholder(failure, translated("如 AA 55 FF，留空则不判定失败"));
        } else {
            setPlaceholder(success, translated("如 OK，留空则收到任意回复即成功"));
            setPlaceholder(failure, translated("如 ERR，留空则不判定失败"));
        }
    }
    // 5. CAN signal picker.
    show(QStringLiteral("canWriteSignal"), sends && mode == kCanMode);
    // 6. Write point choice; only a project has points to write.
    if (auto *pointBox = qobject_cast<LumoraQt::ComboBox *>(field(QStringLiteral("writeDevicePoint")))) {
        // Without a project the box is neither filled nor shown, which also keeps the dereference
        // in the fill call valid.
        const bool offered = sends && !pointKey.isEmpty() && project;
        if (offered)
            fillWritePointChoices(pointBox, *project, widgets, properties, type);
        // The count is read after the refill. A box with a single entry leaves nothing to pick, so
        // its row is hidden.
        show(QStringLiteral("writeDevicePoint"), offered && pointBox->count() > 1);
    }
    // 7. Where the data-point write goes.
    const bool writesPoint = sends && !writePoint.isEmpty();
    // The label shows either the resolved target or the reason it could not be resolved. When no
    // point is written the old text stays in place, which does not matter because the row is
    // hidden right below.
    if (auto *targetLabel = qobject_cast<QLabel *>(field(QStringLiteral("effectiveWriteTarget")))) {
        if (writesPoint && project) {
            QString problem;
            const std::optional<QJsonObject> resolved =
                resolvePointWrite(properties, project->logic, widgets, project->parserType(), &problem, type,
                                  ModbusParserChoice::ChooseAtConnect);
            targetLabel->setText(resolved ? writePointTargetText(*project, widgets, *resolved, writePoint) : problem);
        }
    }
    show(QStringLiteral("effectiveWriteTarget"), writesPoint && project);
    // 8. Periodic interval.
    show(CommandEncoder::SendInterval.toString(), sends && clickTrigger && CommandEncoder::supportsPeriodicSend(mode));
    // 9. The rows of the send mode.
    const QSet<QString> modeKeys = sends ? modeVisibility().value(mode) : QSet<QString>();
    // Goes over the rows of all modes, not just the current one, so that rows left visible by the
    // previous mode disappear. For a widget that does not send, or a mode without an entry, the
    // set is empty and all of them are hidden.
    for (const KeyedRow &row : rowsOfKeys(modeFields()))
        setKeyedRowVisible(row, modeKeys.contains(*row.key));
    // 10. Release row of momentary buttons.
    show(QStringLiteral("releaseCommand"), momentary && mode != kModbusMode);
    // The row is looked up again because its caption depends on the mode: Modbus and S7 release
    // with a value, other modes with content to send.
    const auto release = rows.constFind(QStringLiteral("releaseCommand"));
    if (release != rows.cend()) {
        if (QLabel *label = rowLabel(release->first)) {
            const QString caption =
                mode == kModbusMode || mode == kS7Mode ? translated("松开值") : translated("松开发送内容");
            label->setText(caption);
            // The edit field tied to the label takes the same text as its accessible name,
            // otherwise a screen reader would go on announcing the old caption.
            if (label->buddy())
                label->buddy()->setAccessibleName(caption);
        }
    }
    // 11. What a periodic interval of 0 means.
    if (auto *interval = qobject_cast<QSpinBox *>(field(CommandEncoder::SendInterval.toString()))) {
        // Only a single CAN command outside a DataSendCard can fall back to the CAN message's own
        // cycle. This goes with step 15, which shows canCycle while the periodic interval is 0.
        const bool canFrameSettings = mode == kCanMode && !structured && type != WidgetType::DataSendCard;
        interval->setSpecialValueText(canFrameSettings ? translated("沿用 CAN 报文设置") : translated("单次发送"));
    }
    // 12. Inputs replace the single command.
    show(QStringLiteral("commandInputs"), listMode != ListMode::None);
    // Only hides. When the command is not structured, the visibility that step 9 gave the row
    // stands.
    if (structured)
        show(QStringLiteral("command"), false);
    // 13. S7 rows.
    const bool s7 = sends && mode == kS7Mode;
    // The address and type rows serve every sending widget in S7 mode, while the values depend on
    // the type: a push button has one, a toggle switch has one for on and one for off.
    show(QStringLiteral("s7Command.address"), s7);
    show(QStringLiteral("s7Command.dataType"), s7);
    show(QStringLiteral("s7Command.value"), s7 && button);
    show(QStringLiteral("s7Command.onValue"), s7 && type == WidgetType::ToggleSwitch);
    show(QStringLiteral("s7Command.offValue"), s7 && type == WidgetType::ToggleSwitch);
    // 14. HEX details.
    if (sends && mode == kHexMode) {
        // Overrides step 9: in a structured command the inputs bring their own types, so the
        // widget's single dataType has no use.
        show(QStringLiteral("dataType"), !structured);
        show(QStringLiteral("byteOrder"), byteOrderNeeded);
    }
    // 15. CAN details: a raw frame is laid out here, a DBC message by its signals.
    bool raw = false;
    if (sends && mode == kCanMode && meta.prop(u"canId")) {
        // The known messages depend on the chosen route and endpoint, so completion and the target
        // kind are worked out anew on each pass.
        const CanNames names = canNames(project, widgets, DataRoute{target, properties.value(QStringLiteral("commandEndpoint")).toString()});
        if (auto *canIdEdit = qobject_cast<LumoraQt::LineEdit *>(field(QStringLiteral("canId"))))
            complete(canIdEdit, names.messageNames);
        const quint16 kind = canTargetKind(names, text(QStringLiteral("canId")));
        // The target kind packs two answers into one number: a nonzero low byte means a raw frame,
        // a nonzero high byte means CAN FD. A kind of 0x0100 would show canFd but leave raw false,
        // while 0x0101 would set both.
        raw = (kind & 0x00FF) != 0;
        const bool fd = (kind & 0xFF00) != 0;
        show(QStringLiteral("dataType"), raw && !structured);
        show(QStringLiteral("byteOrder"), raw && byteOrderNeeded);
        show(QStringLiteral("canFd"), fd);
        // A periodic interval above 0 already sets the pace, so the cycle row shows only at 0, and
        // only for a single command sent on click.
        show(QStringLiteral("canCycle"),
             !structured && clickTrigger && CommandEncoder::periodicSendInterval(properties) == 0);
        // Replaces the earlier answer: only a raw frame has a byte layout that a template can
        // describe.
        framed = raw;
    }
    // 16. Modbus details.
    if (sends && mode == kModbusMode && meta.prop(u"mbFunc")) {
        const int function = CommandEncoder::functionCode(text(QStringLiteral("mbFunc")));
        const QString dataType = text(QStringLiteral("mbDataType"));
        const CommandEncoder::ModbusFunctionSpec spec = CommandEncoder::modbusFunctionSpec(function);
        using Kind = CommandEncoder::ModbusFunctionKind;
        // Function 6 writes one register, and a bit other than -1 narrows that to a single bit.
        // With function 6 and bit 3 on a momentary button, mbBitAction and releaseMbBitAction
        // show, while releaseCommand, mbDataType, mbRegOrder and mbValue are hidden.
        const bool bitWrite = function == 6 && CommandEncoder::modbusBit(properties) != -1;
        show(QStringLiteral("releaseMbBitAction"), momentary && bitWrite);
        // Step 10 hid this row for Modbus because the answer depends on the function code, which
        // is known only here.
        show(QStringLiteral("releaseCommand"),
             momentary && !bitWrite && (function == 5 || spec.kind == Kind::WriteRegisters));
        if (auto *typeBox = qobject_cast<LumoraQt::ComboBox *>(field(QStringLiteral("mbDataType"))))
            replaceChoices(typeBox, spec.dataTypes, dataType);
        // Shown for function 6 even while no bit is chosen, since this row is where one gets
        // chosen. Step 17 decides anew for toggle switches.
        show(QStringLiteral("mbBit"), function == 6);
        show(QStringLiteral("mbBitAction"), bitWrite);
        const bool registerInputs = structured && listMode == ListMode::ModbusRegisters;
        show(QStringLiteral("mbDataType"), spec.kind == Kind::WriteRegisters && !bitWrite && !registerInputs);
        const bool registerOrderNeeded = registerInputs
            ? someInput(&CommandEncoder::usesRegisterOrder)
            : spec.kind == Kind::WriteRegisters && spec.dataTypes.contains(dataType)
                && CommandEncoder::usesRegisterOrder(dataType);
        show(QStringLiteral("mbRegOrder"), registerOrderNeeded && !bitWrite);
        show(QStringLiteral("mbValue"), !structured && !bitWrite && spec.kind != Kind::None);
    }
    // 17. A switch writing a holding register bit names the bit.
    if (sends && mode == kModbusMode && type == WidgetType::ToggleSwitch)
        show(QStringLiteral("mbBit"), text(QStringLiteral("mbArea")) == ModbusArea::HoldingRegisterBit);
    // 18. Input lists.
    if (listMode != ListMode::None) {
        // Has to run after steps 9 to 16, which may have shown these rows. In a list mode the
        // inputs stand in for the single value, its type and its framing.
        for (const char16_t *key : {u"command", u"commandTemplate", u"frameHeader", u"frameTail", u"dataType", u"byteOrder",
                                u"commandNewline", u"commandJsonNewline", u"s7Command.value", u"mbValue"})
            show(literalKey(key), false);
        if (listMode == ListMode::ModbusRegisters)
            show(QStringLiteral("mbRegOrder"), false);
        if (listMode == ListMode::S7Single) {
            show(QStringLiteral("s7Command.address"), false);
            show(QStringLiteral("s7Command.dataType"), false);
        }
        // The caption names the write point if there is one, ahead of the frame count. A sequence
        // of 3 frames without a write point puts 3 into the caption.
        if (auto *inputsButton = qobject_cast<QAbstractButton *>(field(QStringLiteral("commandInputs")))) {
            QString caption = translated("编辑发送配置");
            if (!writePoint.isEmpty())
                caption = translated("编辑发送配置 · %1").arg(writePoint);
            else if (CommandEncoder::usesFrameSequence(properties))
                caption = translated("编辑混发配置（%1 帧）")
                              .arg(properties.value(FrameTemplates::SendSequence.toString()).toArray().size());
            inputsButton->setText(caption);
        }
    }
    // 19. Send frame template; only a project has templates.
    const QString stored = properties.value(FrameTemplates::SendId.toString()).toString();
    if (QWidget *templateField = field(QStringLiteral("sendTemplate")); templateField && framed && project) {
        // The row's field may be the combo box itself or a container around it, so both are tried.
        if (auto *templateBox = qobject_cast<LumoraQt::ComboBox *>(templateField)
                ? qobject_cast<LumoraQt::ComboBox *>(templateField)
                : templateField->findChild<LumoraQt::ComboBox *>()) {
            fillFrameTemplates(templateBox, project->frameTemplates, stored, translated("独立配置"),
                               FrameTemplates::sendParser(mode));
            // A count of 1 means only the leading entry is there. The row stays visible but
            // disabled, which tells the user that no template fits this mode.
            templateBox->setEnabled(templateBox->count() > 1);
        }
    }
    show(QStringLiteral("sendTemplate"), framed && project);
    // Depends on whether the settings can be resolved, not on a stored id alone. If they cannot,
    // the widget's own framing rows stay available.
    const bool templateInUse =
        framed && project && FrameTemplates::sendSettings(project->frameTemplates, properties).has_value();
    // 20. The value slot of a single-value frame.
    bool valueSlot = HexOptions::fieldSize(text(QStringLiteral("dataType"))) >= 1
        && text(QStringLiteral("commandTemplate")).contains(CommandEncoder::kPlaceholder.toString());
    // 21. Which template field the value fills.
    if (auto *fieldBox = qobject_cast<LumoraQt::ComboBox *>(field(FrameTemplates::SendValueField.toString()))) {
        const QString current = properties.value(FrameTemplates::SendValueField.toString()).toString();
        const QList<HexField> fields =
            project ? FrameTemplates::sendFields(project->frameTemplates, properties) : QList<HexField>();
        // A stored field name keeps the row visible even when the template yields no fields, so
        // the stale choice can be seen and changed.
        const bool offered =
            project && framed && FrameTemplates::isBinarySend(mode) && !(fields.isEmpty() && current.isEmpty());
        show(FrameTemplates::SendValueField.toString(), offered);
        if (offered) {
            const std::optional<QJsonObject> settings = FrameTemplates::sendSettings(project->frameTemplates, properties);
            const QStringList required = settings ? FrameTemplates::requiredFields(*settings) : QStringList();
            // Covers the clearing, the adding and the final selection. Without it, clear() would
            // report a changed choice and could commit an empty field name over the stored one.
            const QSignalBlocker blocker(fieldBox);
            fieldBox->clear();
            fieldBox->addItem(translated("整段 HEX"), QIcon(), QString());
            bool listed = false;
            for (const HexField &hexField : fields) {
                const QString label =
                    required.contains(hexField.name) ? translated("%1（必填）").arg(hexField.name) : hexField.name;
                fieldBox->addItem(QStringLiteral("%1 · %2").arg(label, translated(hexField.type)), QIcon(),
                                  hexField.name);
                listed = listed || hexField.name == current;
            }
            // A stored name that is no longer a field is still listed, disabled, so the box shows
            // what is stored. With fields id and len and a stored speed, the entries are the whole
            // HEX, id, len and a disabled speed at index 3.
            if (!current.isEmpty() && !listed) {
                fieldBox->addItem(translated("%1（字段不可用）").arg(current), QIcon(), current);
                fieldBox->setItemEnabled(fieldBox->count() - 1, false);
            }
            selectValue(fieldBox, current);
            if (!current.isEmpty()) {
                // With a field chosen, the slot depends on that field's type having a fixed size
                // and no longer on the placeholder in commandTemplate. A name that is not among
                // the fields gives false.
                valueSlot = std::any_of(fields.cbegin(), fields.cend(), [&current](const HexField &hexField) {
                    return hexField.name == current && HexOptions::fieldSize(hexField.type) > 0;
                });
                // The template field settles where the value goes and how it is encoded, so the
                // widget's own settings for this are hidden.
                for (const char16_t *key : {u"commandTemplate", u"dataType", u"byteOrder"})
                    show(literalKey(key), false);
            }
        }
    }
    // 22. Value expression of a single-value HEX frame.
    show(CommandEncoder::SendValueExpression.toString(), sends && mode == kHexMode && valueSlot);
    // 23. A template frames the bytes itself.
    if (templateInUse) {
        for (const char16_t *key : {u"commandNewline", u"commandJsonNewline", u"frameHeader", u"frameTail"})
            show(literalKey(key), false);
    }
    // 24. The write target decides the address.
    if (writesPoint) {
        // Runs late on purpose: steps 9, 13, 16 and 17 may have shown these rows, and the chosen
        // point already fixes what they would set.
        for (const char16_t *key : {u"mbSlave", u"mbAddress", u"mbArea", u"mbBit", u"mbDataType", u"mbRegOrder",
                                u"s7Command.address", u"s7Command.dataType"})
            show(literalKey(key), false);
    }
    // 25. Route and final rows.
    const bool routeNeeded = sends && writePoint.isEmpty();
    show(QStringLiteral("commandTargetId"), routeNeeded);
    if (sends && clickTrigger) {
        show(QStringLiteral("confirmBeforeSend"), true);
    } else {
        // Without a click there is nothing to confirm, so both rows go. In the other branch the
        // details row is left as it is, since it is not decided here.
        show(QStringLiteral("confirmBeforeSend"), false);
        show(QStringLiteral("showSendConfirmationDetails"), false);
    }
    show(QStringLiteral("sendPreview"), sends);
    // raw is set only in step 15, so a CAN message laid out by its signals does not get this row.
    show(QStringLiteral("transmitFormat"), (!templateInUse && mode == kHexMode) || (mode == kCanMode && raw));
    if (auto *switchWrite = qobject_cast<QLabel *>(field(QStringLiteral("modbusSwitchWrite")))) {
        const bool modbusSwitch = sends && mode == kModbusMode;
        if (modbusSwitch)
            switchWrite->setText(modbusSwitchWriteSummary(properties));
        show(QStringLiteral("modbusSwitchWrite"), modbusSwitch);
    }
    // Comes after the target row has been set, with the same condition, so the target and its
    // endpoint appear and disappear together.
    updateRouteEndpoint(QStringLiteral("commandTargetId"), QStringLiteral("commandEndpoint"), routeNeeded);
    show(QStringLiteral("commandMode"), sends);
    show(QStringLiteral("commands"), sends);
}

} // namespace tmsl
