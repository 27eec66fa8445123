// The form of one canvas item: a header with its type and id, its position and size, and its own
// properties sorted into general, sending and receiving sections. Dialog buttons and rows of the
// data-source and command parts are placed here; what they do lives with those parts.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_properties.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "core/protocol/frame_templates.h"
#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/editor_curves.h"
#include "designer/properties/property_editor_p.h"
#include "designer/properties/write_point_choice.h"
#include "kit/button/button.h"
#include "kit/card/card_widget.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "runtime/app_dialog.h"
#include "widgets/ui_helpers.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace tmsl {

// ---- Captions ----

QString enumMappingCaption(const QString &enumTable)
{
    // The choice without a table name gets its own wording, so the caption never ends in a bare
    // separator.
    if (enumTable.isEmpty())
        return translated("编辑枚举…");
    return translated("编辑枚举 · %1").arg(enumTable);
}

// Counts the lines that hold more than blanks: "a=1", an empty line and "b=2" together give 2.
// With none, the caption leaves the number out.
QString canInitialMappingCaption(const QString &stored)
{
    qsizetype count = 0;
    for (const QString &line : stored.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            ++count;
    }
    if (count == 0)
        return translated("编辑初值映射…");
    return translated("编辑初值映射（%1 条）…").arg(count);
}

QString canReceiveFilterCaption(const QString &stored)
{
    const QString filter = stored.trimmed();
    if (filter.isEmpty())
        return translated("编辑接收过滤…");
    // Keeps the button narrow. A filter of 14 characters is shown whole; one of 15 is cut to its
    // first 13 and an ellipsis, which again makes 14.
    const QString shown = filter.size() > 14 ? filter.left(13) + QChar(0x2026) : filter;
    return translated("编辑接收过滤 · %1").arg(shown);
}

QString slaveInitialValuesCaption(const QString &stored)
{
    // A run of separators counts as one, so "1,2;;3" has three parts. The expression is static and
    // is built once.
    static const QRegularExpression separators(QStringLiteral("[,;\\n]+"));
    qsizetype count = 0;
    for (const QString &part : stored.split(separators, Qt::SkipEmptyParts)) {
        // Skipping empty parts does not remove those made of blanks; this test does, so "1, ,2"
        // counts as 2.
        if (!part.trimmed().isEmpty())
            ++count;
    }
    if (count == 0)
        return translated("编辑寄存器初始值…");
    return translated("编辑寄存器初始值（%1 项）…").arg(count);
}

// Unlike the captions above, this one shows the number for an empty table too.
QString rowsTableCaption(qsizetype count)
{
    return translated("编辑（%1 项）").arg(count);
}

QString modbusValueLabel(const QString &mbFunc)
{
    // The stored text is turned into a function code first, and the label follows the kind of that
    // function. Every kind other than a read or a coil write is labelled as a plain value.
    const CommandEncoder::ModbusFunctionSpec spec = CommandEncoder::modbusFunctionSpec(CommandEncoder::functionCode(mbFunc));
    if (spec.kind == CommandEncoder::ModbusFunctionKind::Read)
        return translated("读取数量");
    if (spec.kind == CommandEncoder::ModbusFunctionKind::WriteCoil)
        return translated("写入状态");
    return translated("写入值");
}

const QSet<QString> &feedbackFields()
{
    // Used by buildItemProperties, which tests the sending keys first. A key that is also in
    // modeFields therefore goes to the sending section in a widget that has a command mode.
    static const QSet<QString> fields = {
        QStringLiteral("sourceCardId"), QStringLiteral("sourceEndpoint"),   QStringLiteral("canFilter"),
        QStringLiteral("onCondition"),  QStringLiteral("onValue"),          QStringLiteral("offValue"),
        QStringLiteral("offFeedbackValue"), QStringLiteral("currentCurve"), QStringLiteral("curveCount"),
    };
    return fields;
}

namespace {

// True for a timing chart whose channels are each bound on their own. Such a chart shows its curve
// rows, and leaves out the common "value" row, the common binding rows and the bit profile form.
bool itemFormChartPerChannel(const CanvasItem *item)
{
    return item->meta && item->meta->type == QLatin1String("DigitalTimingChart")
        && item->properties.value(QStringLiteral("timingSource")).toString() == QStringLiteral("逐路绑定");
}

} // namespace

// ---- Header and geometry ----

void PropertyEditor::buildItemForm()
{
    // Without a catalogue entry there is no list of properties to build from, so the form stays
    // empty.
    if (!item || !item->meta)
        return;
    const WidgetMeta &meta = *item->meta;

    auto *header = new LumoraQt::SimpleCardWidget(content);
    auto *headerLayout = new QFormLayout(header);
    headerLayout->setContentsMargins(12, 10, 12, 10);
    headerLayout->setSpacing(8);
    headerLayout->addRow(new LumoraQt::SubtitleLabel(translated(meta.displayName), header));
    auto *idEdit = new LumoraQt::LineEdit(header);
    idEdit->setObjectName(QStringLiteral("widgetIdEdit"));
    idEdit->setText(item->id);
    // The rename waits until the entry is finished, since a half-typed id would otherwise be tried
    // with every key pressed.
    connect(idEdit, &QLineEdit::editingFinished, this, [this, idEdit] { renameFromIdEdit(idEdit); });
    headerLayout->addRow(new LumoraQt::BodyLabel(translated("控件 ID"), header), idEdit);
    contentLayout->addWidget(header, 0);

    QFormLayout *geometry = addSection(translated("位置与尺寸"));
    const bool widthManaged = item->widthManagedByLayout();
    // The order of these entries is the index that geometryBoxChanged receives: 0 and 1 are the
    // position, 2 and 3 the size. Positions may be negative. The minimum sizes are rounded up, so
    // a minimum width of 40.2 gives 41 and the box cannot go below what the item allows.
    const struct {
        QString label;
        int minimum;
    } boxes[4] = {
        {QStringLiteral("X"), -9999},
        {QStringLiteral("Y"), -9999},
        {widthManaged ? translated("宽度（自动）") : translated("宽度"), int(std::ceil(item->minimumWidth()))},
        {translated("高度"), int(std::ceil(item->minimumHeight()))},
    };
    LumoraQt::SpinBox **targets[4] = {&xBox, &yBox, &widthBox, &heightBox};
    for (int index = 0; index < 4; ++index) {
        auto *box = new LumoraQt::SpinBox(geometry->parentWidget());
        // The value is reported when the entry is complete. With tracking on, typing 120 would
        // resize the item to 1 and 12 on the way.
        box->setKeyboardTracking(false);
        // Setting the range can itself move the value, for example from 0 up to a minimum of 41.
        // It is done before the connection below, so that this does not reach the item.
        box->setRange(boxes[index].minimum, 9999);
        box->setObjectName(QStringLiteral("geometryBox%1").arg(index));
        auto *label = new LumoraQt::BodyLabel(boxes[index].label, geometry->parentWidget());
        label->setBuddy(box);
        geometry->addRow(label, box);
        *targets[index] = box;
        // From here on each change of a box reaches the item. The flag tested in
        // geometryBoxChanged keeps the boxes from writing while the form is being filled.
        connect(box, &QSpinBox::valueChanged, this, [this, index](int value) { geometryBoxChanged(index, value); });
    }
    refreshGeometry();
    // refreshGeometry ends the rebuild; the form is still being built.
    rebuilding = true;
    // An item that cannot be moved on the canvas cannot be moved by numbers either. The width is
    // locked separately when a layout manages it.
    const bool movable = item->flags().testFlag(QGraphicsItem::ItemIsMovable);
    xBox->setEnabled(movable);
    yBox->setEnabled(movable);
    widthBox->setEnabled(!widthManaged);

    buildItemProperties();
    // Comes after the rows have been built, because it works on rows that must already exist.
    refreshNumericRows();

    if (meta.prop(u"bitProfile") && !itemFormChartPerChannel(item.data()))
        buildBitProfilesForm();

    // An own frame format is offered only when no receive template is chosen and the item itself
    // selects a parser that has one. An item that inherits the project's parser gets a preview row
    // in addFollowUpRows instead.
    if (meta.prop(u"parserConfig") && FrameTemplates::receiveIds(item->properties).isEmpty()) {
        const QString parser = item->propertyValue(QStringLiteral("defaultParser")).toString();
        if (parser == QLatin1String("hex") || parser == QLatin1String("line")) {
            QFormLayout *frame = addSection(translated("帧格式"));
            // The prefix keeps the keys of these rows apart from other rows in the form. Every
            // edit hands back a complete configuration, which replaces the stored one.
            addFrameRows(
                frame, QStringLiteral("parserConfig."), [this] { return cardFrameConfig(); },
                [this](const QJsonObject &config, const QString &detail) {
                    commitProperty(QStringLiteral("parserConfig"), config, detail);
                });
        }
    }
}

// Called with the index of the box, as given by the order of the table in buildItemForm.
void PropertyEditor::geometryBoxChanged(int index, int value)
{
    // While the form is being filled the boxes change too. Writing those values back would round
    // the item's geometry and report a change nobody made.
    if (rebuilding || !item)
        return;
    if (index < 2) {
        // Only the edited coordinate is replaced. An item at (10.5, 7) whose Y box is set to 20
        // moves to (10.5, 20), and the fraction of X is kept although its box shows whole numbers.
        QPointF position = item->pos();
        (index == 0 ? position.rx() : position.ry()) = value;
        item->setPos(position);
    } else {
        // Index 2 is the width and 3 the height; the other dimension keeps its present value.
        QSizeF size = item->itemSize;
        (index == 2 ? size.rwidth() : size.rheight()) = value;
        item->setSize(size, true);
    }
    // The container arranges its children before the change is announced, so listeners see the
    // final layout.
    if (item->parentContainer)
        item->parentContainer->relayoutChildren();
    // The detail names the item and the box: the width of "btn1" is reported as "geometry:btn1:2".
    Q_EMIT modified(QStringLiteral("geometry:%1:%2").arg(item->id).arg(index));
}

void PropertyEditor::renameFromIdEdit(QLineEdit *edit)
{
    // The signal also comes when the line loses focus without an edit, and an unchanged id must
    // not be tried as a rename.
    if (!item || edit->text() == item->id)
        return;
    QString error;
    if (scene && scene->renameItem(item.data(), edit->text(), &error))
        return;
    Q_EMIT message(translated("无法重命名"), error, true);
    // The line goes back to the id that is still in force, so the form does not show a name the
    // item never got.
    edit->setText(item->id);
}

// ---- Sections ----

void PropertyEditor::buildItemProperties()
{
    const WidgetMeta &meta = *item->meta;
    const QString &type = meta.type;
    const bool timingChart = type == QLatin1String("DigitalTimingChart");
    const bool perChannel = itemFormChartPerChannel(item.data());
    const bool hasCommandMode = meta.prop(u"commandMode") != nullptr;

    // These keys head the sending section in this order, whatever their order in the catalogue.
    // The property that activates the command, if the type has one, comes first.
    QStringList commandKeys;
    if (const QString activation = commandActivationProperty(type); !activation.isEmpty())
        commandKeys << activation;
    commandKeys << QStringLiteral("triggerMode") << QStringLiteral("commandMode") << QStringLiteral("commandTargetId")
                << QStringLiteral("commandEndpoint") << QStringLiteral("sendIntervalMs")
                << QStringLiteral("confirmBeforeSend") << QStringLiteral("showSendConfirmationDetails");

    QList<PropDef> general;
    QList<PropDef> command;
    QList<PropDef> binding;
    QList<PropDef> notification;
    for (const QString &key : std::as_const(commandKeys)) {
        // A type need not have all of these properties; the ones it lacks are passed over.
        if (const PropDef *def = meta.prop(key))
            command << *def;
    }
    // Remembers what the fixed order covers, so the loop below does not add the same row twice.
    const QSet<QString> placed(commandKeys.cbegin(), commandKeys.cend());
    for (const PropDef &def : meta.props) {
        const QString &key = def.key;
        // The reply keys are left out here as well; they are appended after the loop in the order
        // of their own list.
        if (placed.contains(key) || replyFields.contains(key))
            continue;
        // From here the first test that matches decides the section, so the order of the tests
        // matters. A timing chart shows either its curve rows or its common value, depending on
        // how it is bound.
        if (timingChart) {
            const bool curveKey = key == QLatin1String("currentCurve") || key == QLatin1String("curveCount")
                || curveFields().contains(key);
            if (curveKey && !perChannel)
                continue;
            if (perChannel && key == QLatin1String("value"))
                continue;
        }
        // Collected apart so that these rows end up at the very bottom of the sending section,
        // after the reply rows.
        if (hasCommandMode && key.startsWith(QLatin1String("notify"))) {
            notification << def;
            continue;
        }
        // The mode keys count as sending only in a widget that has a send mode. In any other
        // widget the same key falls through to the tests below.
        if (hasCommandMode
            && (modeFields().contains(key) || key == QLatin1String("commandInputs") || key == QLatin1String("commands"))) {
            command << def;
            continue;
        }
        // These go to the sending section even for a type without a command mode.
        if (key.startsWith(QLatin1String("canTxInitial"))) {
            command << def;
            continue;
        }
        if (feedbackFields().contains(key) || curveFields().contains(key)) {
            binding << def;
            continue;
        }
        general << def;
    }
    for (const QString &key : replyFields) {
        if (const PropDef *def = meta.prop(key))
            command << *def;
    }
    // Must stay behind the reply rows added just above.
    command << notification;

    if (!general.isEmpty()) {
        QFormLayout *layout = addSection(translated("常规"));
        addItemProperties(layout, general);
        if (type == QLatin1String("LineEdit"))
            addRow(layout, QStringLiteral("lineInputProblem"), QString(), newProblemLabel(content));
        // A data point is stored in the project, so the button is left out without one.
        if (type == QLatin1String("CanConfigCard") && project) {
            auto *create = new LumoraQt::TransparentPushButton(translated("从 CAN 信号创建数据点…"), content);
            create->setObjectName(QStringLiteral("createCanDataPoint"));
            connect(create, &QAbstractButton::clicked, this, [this] { runItemFormAction(QStringLiteral("createCanDataPoint")); });
            addRow(layout, QString(), QString(), create);
        }
    }

    if (!command.isEmpty()) {
        QFormLayout *layout = addSection(translated("操作与发送"));
        addItemProperties(layout, command);
        // A type with "commandInputs" has its sending configured through its own button, so the
        // rows for a single value are left out here and below.
        if (meta.prop(u"canId") && !meta.prop(u"commandInputs")) {
            auto *pick = new LumoraQt::PushButton(translated("选择写入信号…"), content);
            pick->setObjectName(QStringLiteral("pickCanWriteSignal"));
            connect(pick, &QAbstractButton::clicked, this, [this] { runItemFormAction(QStringLiteral("pickCanWriteSignal")); });
            addRow(layout, QStringLiteral("canWriteSignal"), translated("CAN 信号"), pick);
        }
        // Both the choice of a device point and the line that shows the resulting target depend on
        // the project.
        if (project && (meta.prop(u"mbSlave") || meta.prop(u"s7Command"))) {
            if (!meta.prop(u"commandInputs")) {
                auto *point = new PointChoiceBox(content);
                point->setObjectName(QStringLiteral("writeDevicePoint"));
                connect(point, &LumoraQt::ComboBox::currentIndexChanged, this, [this, point] {
                    if (!item)
                        return;
                    // The key is worked out when a point is chosen and not when the row is built,
                    // because the send mode may have changed since. A mode without a point
                    // property gives an empty key, and nothing is stored.
                    const QString key = writePointKey(item->propertyValue(QStringLiteral("commandMode")).toString());
                    if (!key.isEmpty())
                        commitProperty(key, selectedValue(point), QString());
                });
                addRow(layout, QStringLiteral("writeDevicePoint"), translated("写入对象"), point);
            }
            // Created without a text; the row is registered under its key so that it can be found
            // and filled later.
            auto *target = new LumoraQt::BodyLabel(content);
            target->setWordWrap(true);
            target->setObjectName(QStringLiteral("effectiveWriteTarget"));
            addRow(layout, QStringLiteral("effectiveWriteTarget"), translated("实际写入目标"), target);
        }
        if (type == QLatin1String("ToggleSwitch")) {
            auto *write = new LumoraQt::BodyLabel(content);
            write->setWordWrap(true);
            write->setObjectName(QStringLiteral("modbusSwitchWrite"));
            addRow(layout, QStringLiteral("modbusSwitchWrite"), translated("拨动时写入"), write);
        }
        // A data send card gets these rows without having a command mode of its own.
        if (hasCommandMode || type == QLatin1String("DataSendCard")) {
            if (project) {
                addTemplateChoiceRow(
                    layout, QStringLiteral("sendTemplate"), translated("发送帧模板"),
                    [this](const QString &id) { commitProperty(QStringLiteral("sendFrameTemplateId"), id, QString()); },
                    [this] { runItemFormAction(QStringLiteral("manageSendTemplates")); });
            }
            if (!meta.prop(u"commandInputs")) {
                // The field comes from a send template, hence the need for a project; a data send
                // card is left without this choice.
                if (project && type != QLatin1String("DataSendCard")) {
                    auto *field = new LumoraQt::ComboBox(content);
                    field->setObjectName(QStringLiteral("sendValueTemplateField"));
                    connect(field, &LumoraQt::ComboBox::currentIndexChanged, this, [this, field] {
                        commitProperty(QStringLiteral("sendFrameField"), selectedValue(field), QString());
                    });
                    addRow(layout, QStringLiteral("sendFrameField"), translated("发送字段"), field);
                }
                auto *format = new LumoraQt::PushButton(translated("可视化编辑帧格式…"), content);
                format->setObjectName(QStringLiteral("editTransmitFrameFormat"));
                connect(format, &QAbstractButton::clicked, this, &PropertyEditor::editTransmitFormat);
                addRow(layout, QStringLiteral("transmitFormat"), translated("发送帧格式"), format);
            }
            auto *preview = new LumoraQt::PushButton(translated("发送预览"), content);
            preview->setObjectName(QStringLiteral("sendPreview"));
            connect(preview, &QAbstractButton::clicked, this, &PropertyEditor::showSendPreview);
            addRow(layout, QStringLiteral("sendPreview"), QString(), preview);
        }
    }

    // The type needs a property that can be bound, and its present settings must make it read the
    // stored binding. The answer can therefore change with the item's values.
    const bool readsBinding =
        !meta.bindProperty().isEmpty() && widgetReadsStoredBinding(meta, item->properties);
    // The section also appears for feedback or curve keys alone, in which case it has no binding
    // rows. For a push button the binding concerns its caption, and the title says so.
    if (readsBinding || !binding.isEmpty()) {
        QFormLayout *layout =
            addSection(type == QLatin1String("PushButton") ? translated("标题绑定") : translated("接收与绑定"));
        // Channels that are bound one by one have no binding in common, so only their curve rows
        // follow.
        if (readsBinding && !perChannel)
            buildBindingForm(layout);
        addItemProperties(layout, binding);
        if (type == QLatin1String("RealtimeChart"))
            addReceiveEditorRow(layout, QStringLiteral("curve.receiveFormat"), ReceiveTarget::Curve);
        if (type == QLatin1String("DataRecvCard") || type == QLatin1String("LogBox") || type == QLatin1String("DataTable"))
            addReceiveEditorRow(layout, QStringLiteral("observer.receiveFormat"), ReceiveTarget::Observer);
    }
}

// ---- Rows ----

void PropertyEditor::addItemProperties(QFormLayout *layout, const QList<PropDef> &definitions)
{
    const QString &type = item->meta->type;
    // A dialog button whose caption follows the stored value; the click belongs to the item actions.
    const auto addDialogButton = [this, layout](const PropDef &def, const QString &name, const QString &caption,
                                                const QString &label, const QString &help) {
        // The name serves twice: as the object name and as the action passed to runItemFormAction.
        // It has to match an entry in the handler table there, or the click does nothing.
        auto *button = new LumoraQt::PushButton(caption, content);
        button->setObjectName(name);
        connect(button, &QAbstractButton::clicked, this, [this, name] { runItemFormAction(name); });
        addRow(layout, def.key, label, button, help);
    };
    const auto storedText = [this](const QString &key) { return item->properties.value(key).toString(); };

    for (const PropDef &def : definitions) {
        const QString &key = def.key;
        // These keys get no row of their own in this list. For types other than ComboBox the table
        // is chosen in the dialog of the "textList" button, which also returns the LED effects;
        // the bit profile has a separate form, and the CAN part of a curve is added after
        // "curveKey". Skipping also leaves out their follow-up rows.
        if (key == QLatin1String("currentTab") || key == QLatin1String("bitProfile")
            || key == QLatin1String("ledEffects") || key.startsWith(QLatin1String("curveCan"))
            || (key == QLatin1String("enumTable") && type != QLatin1String("ComboBox")))
            continue;
        const QString label = translated(def.label);

        // Keys with an editor of their own are tested first. The tests for columns and kind
        // further down would otherwise take those whose definition matches them too.
        if (key == QLatin1String("tabNames")) {
            addPageRows(layout);
        } else if (key == QLatin1String("enumTable")) {
            addEnumTableRow(layout, def);
        } else if (key == QLatin1String("textList")) {
            // The caption shows the chosen table, not the text list, just as actEditEnumMapping
            // sets it after an edit.
            addDialogButton(def, QStringLiteral("editEnumMapping"),
                            enumMappingCaption(item->propertyValue(QStringLiteral("enumTable")).toString()), label,
                            def.help);
        } else if (key == QLatin1String("canSignals")) {
            addDialogButton(def, QStringLiteral("editCanSignals"), translated("可视化编辑…"), label, def.help);
        } else if (key == QLatin1String("canTxInitialState")) {
            addDialogButton(def, QStringLiteral("editCanInitialMapping"), canInitialMappingCaption(storedText(key)),
                            label, def.help);
        } else if (key == QLatin1String("canFilter")) {
            addDialogButton(def, QStringLiteral("editCanReceiveFilter"), canReceiveFilterCaption(storedText(key)),
                            label, def.help);
        } else if (key == QLatin1String("slaveInit")) {
            addDialogButton(def, QStringLiteral("editSlaveInitialValues"), slaveInitialValuesCaption(storedText(key)),
                            label, def.help);
        } else if (key == QLatin1String("commandInputs")) {
            auto *button = new LumoraQt::PushButton(translated("编辑发送配置"), content);
            button->setObjectName(QStringLiteral("editFrameTemplate"));
            connect(button, &QAbstractButton::clicked, this, &PropertyEditor::editFrameTemplate);
            addRow(layout, key, translated("发送配置"), button, QStringLiteral("command.inputs"));
        } else if (key == QLatin1String("canChannels")) {
            addCanChannelsRow(layout, def);
        } else if (!def.columns.isEmpty()) {
            // The count is taken when the row is built; a value that is not an array counts as 0.
            auto *button = new LumoraQt::PushButton(rowsTableCaption(itemValue(def).toArray().size()), content);
            if (key == QLatin1String("tcpTargets"))
                button->setObjectName(QStringLiteral("editTcpTargets"));
            // The lambda lives as long as the button, while def refers to a list that is gone once
            // the form is built. It therefore needs a copy.
            const PropDef copy = def;
            connect(button, &QAbstractButton::clicked, this, [this, copy] { editPropertyRows(copy); });
            addRow(layout, key, label, button, def.help);
        } else if (def.kind == PropKind::Rows) {
            // A table without columns has no generic editor; only the S7 addresses have rows of their own.
            if (key == QLatin1String("s7Command") || key == QLatin1String("curveS7"))
                addS7Rows(layout, def);
        } else {
            addGenericItemRow(layout, def);
        }
        // Runs for each key that was not skipped, so that helper buttons and problem texts come
        // directly under the row they belong to.
        addFollowUpRows(layout, def);
    }
}

void PropertyEditor::addGenericItemRow(QFormLayout *layout, const PropDef &def)
{
    // A copy for the lambda below, which outlives the definition.
    const QString key = def.key;
    // The flag is raised for this one createEditor call and must be lowered right after it, or it
    // would also apply to editors created later for other purposes.
    keepingValueSetters = true;
    QWidget *editor = createEditor(def, itemValue(def), [this, key](const QJsonValue &value) {
        commitProperty(key, value, QString());
    });
    keepingValueSetters = false;
    if (key == QLatin1String("canId")) {
        // The chooser is attached only if the editor is a line edit. The action is a child of that
        // line and goes away with it on the next rebuild.
        if (auto *lineEdit = qobject_cast<LumoraQt::LineEdit *>(editor)) {
            auto *choose = new QAction(LumoraQt::icon(LumoraQt::LumoraIcon::ChevronDownMed), translated("选择 CAN 报文"),
                                       lineEdit);
            connect(choose, &QAction::triggered, this, [this] { runItemFormAction(QStringLiteral("chooseCanFrame")); });
            lineEdit->addAction(choose, QLineEdit::TrailingPosition);
        }
    }
    // The meaning of this value depends on the chosen Modbus function, so its label does not come
    // from the catalogue.
    const QString label = key == QLatin1String("mbValue")
        ? modbusValueLabel(item->propertyValue(QStringLiteral("mbFunc")).toString())
        : translated(def.label);
    addRow(layout, key, label, editor, def.help);
}

// Puts a table list and an edit button side by side in one row. The list changes which table the
// item uses; the button changes the tables themselves.
void PropertyEditor::addEnumTableRow(QFormLayout *layout, const PropDef &def)
{
    auto *container = new QWidget(content);
    auto *box = new QHBoxLayout(container);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    auto *tables = new LumoraQt::ComboBox(container);
    tables->setObjectName(QStringLiteral("enumTableChoice"));
    // The first entry carries an empty name, which stands for the item's own options. It is there
    // without a project too.
    tables->addItem(translated("本地选项"), QIcon(), QString());
    if (project) {
        for (const QString &name : project->enumTables.keys())
            tables->addItem(name, QIcon(), name);
    }
    // Selected before the connection below is made, so showing the stored table does not commit it
    // again.
    selectValue(tables, item->propertyValue(def.key).toString());
    box->addWidget(tables, 1);
    auto *edit = new LumoraQt::TransparentToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Edit), container);
    // The object name differs from the action here: the click runs "editEnumTables", which edits
    // the project's tables, and not the text list dialog.
    edit->setObjectName(QStringLiteral("editEnumMapping"));
    edit->setAccessibleName(translated("编辑工程枚举"));
    lumoraToolTip(edit, translated("编辑工程枚举"));
    keepSquareBeside(edit, tables);
    // The action does nothing without a project, so the button is hidden then.
    edit->setVisible(project != nullptr);
    connect(edit, &QAbstractButton::clicked, this, [this] { runItemFormAction(QStringLiteral("editEnumTables")); });
    box->addWidget(edit, 0);
    connect(tables, &LumoraQt::ComboBox::currentIndexChanged, this, [this, tables] {
        commitProperty(QStringLiteral("enumTable"), selectedValue(tables), QString());
    });
    addRow(layout, def.key, translated(def.label), container);
}

// Adds the extra rows that depend on a property just shown. A key without a branch here adds
// nothing.
void PropertyEditor::addFollowUpRows(QFormLayout *layout, const PropDef &def)
{
    const QString &key = def.key;
    if (key == QLatin1String("modbusMapFile")) {
        // The import stores its result through these hooks, so the button exists only when they
        // can apply something.
        if (edits.apply) {
            auto *import = new LumoraQt::TransparentPushButton(translated("导入/生成点表…"), content);
            import->setObjectName(QStringLiteral("importModbusMap"));
            connect(import, &QAbstractButton::clicked, this, [this] { runItemFormAction(QStringLiteral("importModbusMap")); });
            addRow(layout, QStringLiteral("importModbusMap"), QString(), import);
        }
        // Only a slave has initial registers that a map can fill in.
        if (item->meta->prop(u"slaveInit")) {
            auto *apply = new LumoraQt::PushButton(translated("按点表初始化从站"), content);
            apply->setObjectName(QStringLiteral("applyModbusMapToSlave"));
            connect(apply, &QAbstractButton::clicked, this,
                    [this] { runItemFormAction(QStringLiteral("applyModbusMapToSlave")); });
            addRow(layout, QStringLiteral("applyModbusMapToSlave"), QString(), apply);
        }
    } else if (key == QLatin1String("defaultParser") && project) {
        addReceiveTemplateRow(layout, QStringLiteral("connection.receiveTemplate"), ReceiveTarget::Card);
        // Chosen templates take precedence over the parser setting, so their preview replaces
        // everything that concerns the inherited parser.
        if (!FrameTemplates::receiveIds(item->properties).isEmpty()) {
            addReceivePreviewRow(layout, QStringLiteral("templateParserPreview"));
        } else {
            const QString parser = item->propertyValue(key).toString();
            // An empty setting and "项目设置" both mean that the project's parser applies.
            if (parser.isEmpty() || parser == QStringLiteral("项目设置")) {
                // The button leads to the project's form by clearing the selection on the canvas,
                // so it is offered only when there is a scene.
                if (scene) {
                    auto *settings = new LumoraQt::TransparentPushButton(translated("工程解析设置"), content);
                    settings->setObjectName(QStringLiteral("projectParserSettings"));
                    connect(settings, &QAbstractButton::clicked, this,
                            [this] { runItemFormAction(QStringLiteral("projectParserSettings")); });
                    addRow(layout, QString(), QString(), settings);
                }
                const QString projectParser = project->parserType();
                // Only these two parsers have a frame format to preview; with any other the row is
                // left out.
                if (projectParser == QLatin1String("hex") || projectParser == QLatin1String("line"))
                    addReceivePreviewRow(layout, QStringLiteral("inheritedParserPreview"));
            }
        }
    } else if (key == QLatin1String("curveKey")) {
        // Adds the CAN row for the curve in place of the "curveCan" keys that addItemProperties
        // skips.
        addCanBindingRow(layout, true);
    } else if (key == QLatin1String("highLimit")) {
        // The text starts empty and has a key of its own, so a problem with the limits can be
        // shown directly under them.
        addRow(layout, QStringLiteral("limitsProblem"), QString(), newProblemLabel(content));
    }
}

} // namespace tmsl
