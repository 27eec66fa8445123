// The binding form: the rows with which a widget's (or a data point's) reading binding is edited,
// and the commit that writes every binding editor back into the shown item at once.
#include "designer/properties/property_editor.h"

#include "core/catalog/industrial_catalog.h"
#include "core/encoder/command_encoder.h"
#include "core/logic/binding.h"
#include "core/protocol/data_route.h"
#include "core/protocol/modbus_area.h"
#include "core/s7/s7_address.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/binding_key_edit.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/json_number.h"
#include "designer/properties/property_editor_p.h"
#include "designer/properties/property_rows.h"
#include "designer/properties/write_point_choice.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "widgets/ui_helpers.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>
#include <limits>

namespace tmsl {

namespace {

// Each name serves as JSON member of the binding, as key in bindingFields and, behind the prefix
// "binding.", as row name. The commit also spells some of them as plain literals, such as
// "sourceCardId", so a renamed constant needs the same change there.
const QString kBindingParseMode = QStringLiteral("parseMode");
const QString kBindingSourceCard = QStringLiteral("sourceCardId");
const QString kBindingSourceEndpoint = QStringLiteral("sourceEndpoint");
const QString kBindingScale = QStringLiteral("mbScale");
const QString kBindingOffset = QStringLiteral("mbOffset");
const QString kBindingExpression = QStringLiteral("expression");

// A missing member reads as undefined and an explicit null as null; both count as unset, so the
// form shows a default and a commit may write over them.
bool bindingHasValue(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

// A stored choice the box does not list stays selected under its own entry, so that a commit of
// another row writes it back as it was.
void selectStoredBindingChoice(LumoraQt::ComboBox *box, const QJsonValue &stored, const QString &fallback)
{
    // A value that is not a string, or an empty string the box does not list, takes the fallback.
    // Only a non-empty unknown text earns an entry of its own.
    if (stored.isString()) {
        const QString value = stored.toString();
        if (selectValue(box, value))
            return;
        if (!value.isEmpty()) {
            // The label carries the remark, while the item data keeps the bare stored value.
            box->addItem(translated("%1（当前模式不可用）").arg(value), QIcon(), value);
            box->setCurrentIndex(box->count() - 1);
            return;
        }
    }
    // A fallback that is not listed either leaves the first entry selected; an empty box stays
    // without a selection.
    if (!selectValue(box, fallback) && box->count() > 0)
        box->setCurrentIndex(0);
}

LumoraQt::ComboBox *bindingChoiceBox(QWidget *parent, const QStringList &values, const QJsonValue &stored,
                                   const QString &fallback)
{
    // The box is filled and set before the caller connects it, so choosing the stored value here
    // starts no commit.
    auto *box = new LumoraQt::ComboBox(parent);
    addValueItems(box, values);
    selectStoredBindingChoice(box, stored, fallback);
    return box;
}

LumoraQt::SpinBox *bindingSpinBox(QWidget *parent, int minimum, int maximum, int value, const QString &specialText = {})
{
    auto *spin = new LumoraQt::SpinBox(parent);
    // The range has to come before the value: a spin box starts with 0 to 99 and would cut a
    // register address of 500 to 99. A value outside the given range is still clamped, and the
    // commit then relies on bindingEditorShowsNumber to keep the stored one.
    spin->setRange(minimum, maximum);
    // The special text replaces the number at the minimum only, so a box from -1 to 15 shows it
    // for -1 and plain digits from 0 on.
    if (!specialText.isEmpty())
        spin->setSpecialValueText(specialText);
    spin->setValue(value);
    return spin;
}

// The parse modes this binding may choose from, in the form's order.
QStringList bindingParseModeChoices(const QString &widgetType, const QString &storedMode, bool canCard, bool bindingOnly)
{
    QStringList modes;
    for (const Word mode : {ParseMode::None, ParseMode::KeyValue, ParseMode::DataPoint, ParseMode::JsonPath,
                            ParseMode::HexBytes, ParseMode::Modbus, ParseMode::S7})
        modes.append(mode.toString());
    for (const Word mode : {ParseMode::CanField, ParseMode::CanSignal}) {
        // Without a CAN card only a mode already in use stays, so the binding is not lost from view.
        if (canCard || storedMode == mode)
            modes.append(mode.toString());
    }
    // The form of a binding alone, as for a data point, does not offer a data point as its source.
    if (bindingOnly)
        modes.removeAll(ParseMode::DataPoint.toString());
    // This runs last and also drops a stored mode the widget type does not support.
    // selectStoredBindingChoice then brings that mode back as an entry marked unavailable, so it
    // is not silently replaced.
    modes.removeIf([&](const QString &mode) { return !supportsBindingMode(widgetType, mode); });
    return modes;
}

// The parse mode the form shows for a binding: "未绑定" for an empty one, "键值匹配" when unset.
QJsonValue bindingShownParseMode(const QJsonObject &binding)
{
    // The empty object has to be told apart from one without a mode: {} shows as unbound, while
    // {"key":"T1"} shows as key matching. A mode of another JSON type than text is treated like a
    // missing one.
    if (binding.isEmpty())
        return ParseMode::None.toString();
    const QJsonValue mode = binding.value(kBindingParseMode);
    return mode.isString() ? mode : QJsonValue(ParseMode::KeyValue.toString());
}

// Whether some ancestor up to the form (or the editor itself) was hidden by the visibility pass.
bool bindingEditorHidden(QWidget *editor, const QWidget *form)
{
    // isHidden() is also true for a child that was merely never shown yet, so the attribute is
    // needed to tell a deliberate hide from a form still being built. The walk stops before the
    // form, whose own state does not count, and a null editor gives false.
    for (QWidget *widget = editor; widget && widget != form; widget = widget->parentWidget()) {
        if (widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->isHidden())
            return true;
    }
    return false;
}

// Registers editor under the binding key, adds its row and commits every change at once.
void addBindingRow(PropertyEditor *editor, QFormLayout *layout, const QString &key, const QString &label,
                   QWidget *field, const QString &helpTopic = QString())
{
    // commitBinding finds its editors through this hash, not through the layout, so an editor
    // missing here reads as empty text or 0. The field must already hold its stored value when it
    // comes here, because the connections below turn each later change into a commit.
    editor->bindingFields.insert(key, field);
    editor->addRow(layout, QStringLiteral("binding.") + key, label, field, helpTopic);
    const auto commit = [editor, key] { editor->commitBinding(key); };
    // The first cast that succeeds picks the signal, so the order matters: an editable box is
    // asked for before the plain line edit. A field of none of these classes is registered but
    // never starts a commit.
    if (auto *choice = qobject_cast<LumoraQt::ComboBox *>(field))
        QObject::connect(choice, &LumoraQt::ComboBox::currentIndexChanged, editor, commit);
    else if (auto *editable = qobject_cast<LumoraQt::EditableComboBox *>(field))
        QObject::connect(editable, &LumoraQt::EditableComboBox::currentTextChanged, editor, commit);
    else if (auto *line = qobject_cast<QLineEdit *>(field))
        QObject::connect(line, &QLineEdit::textChanged, editor, commit);
    else if (auto *spin = qobject_cast<QSpinBox *>(field))
        QObject::connect(spin, &QSpinBox::valueChanged, editor, commit);
}

// A decimal in the shortest text that reads back exactly, checked in the C locale.
void addBindingNumberRow(PropertyEditor *editor, QFormLayout *layout, const QJsonObject &binding, const QString &key,
                         const QString &label, double defaultValue)
{
    const QJsonValue stored = binding.value(key);
    // An unset member shows the default, a member of another JSON type shows 0. So a missing scale
    // reads 1, and a scale stored as the text "2" reads 0 but stays in the binding, since only an
    // edit of this row writes it.
    const double value = !bindingHasValue(stored) ? defaultValue : (stored.isDouble() ? stored.toDouble() : 0.0);
    auto *edit = new LumoraQt::LineEdit(layout->parentWidget() ? layout->parentWidget() : editor->content);
    edit->setObjectName(QStringLiteral("binding.") + key);
    auto *validator = new QDoubleValidator(edit);
    // The validator and the parser in commitBinding have to agree on the C locale; with the user's
    // locale, a decimal comma could be accepted here and refused there.
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    // The shortest form shows 0.1 as "0.1" instead of a long tail of digits, and parsing it gives
    // the same double again.
    edit->setText(QString::number(value, 'g', QLocale::FloatingPointShortest));
    addBindingRow(editor, layout, key, label, edit);
}

} // namespace

// Builds the rows for all modes at once from one snapshot of the binding; the visibility pass
// later decides which of them are seen. Each editor gets its stored value before its change signal
// is connected, so that filling the form does not write to the item. A new row that is saved needs
// a matching write in commitBinding.
void PropertyEditor::buildBindingForm(QFormLayout *layout)
{
    if (!item)
        return;
    const QJsonObject binding = item->binding;
    const QString type = item->meta ? item->meta->type : QString();
    const QJsonArray widgets = currentWidgets(project, scene);
    // A member that is not a string shows as an empty field. The commit of another row recognises
    // that case by the JSON type and leaves the member alone.
    const auto storedText = [&binding](const QString &key) {
        const QJsonValue value = binding.value(key);
        return value.isString() ? value.toString() : QString();
    };

    // Each field is made in the card that shows it: moved into a styled card later, it would be
    // restyled with all its parts.
    QWidget *const card = layout->parentWidget() ? layout->parentWidget() : content;
    // 1. Parse mode.
    const QJsonValue mode = bindingShownParseMode(binding);
    auto *modeBox = new LumoraQt::ComboBox(card);
    // The item data is the untranslated mode, which is what gets stored and compared; only the
    // label is translated.
    for (const QString &choice : bindingParseModeChoices(type, mode.toString(), hasCanCard(widgets), bindingOnly)) {
        const QString text = choice == ParseMode::CanSignal ? translated("CAN 按位取值") : translated(choice);
        modeBox->addItem(text, QIcon(), choice);
    }
    selectStoredBindingChoice(modeBox, mode, ParseMode::KeyValue.toString());
    addBindingRow(this, layout, kBindingParseMode, translated("解析模式"), modeBox, QStringLiteral("data.binding"));

    // 2. and 3. Source connection and sub-channel.
    auto *source = new ConnectionSourceEdit(card, bindingOnly ? ConnectionSourceEdit::Purpose::PointSource
                                                                 : ConnectionSourceEdit::Purpose::Binding);
    RouteFilter filter;
    // The list of connections depends on the transport of the mode, so the mode box must have its
    // selection before this line. The selected entry is used, not the stored text, which may be
    // missing.
    filter.transport = bindingRouteTransport(selectedValue(modeBox));
    filter.modbusCriteria = false;
    source->setSources(project, scene, filter, storedText(kBindingSourceCard));
    addBindingRow(this, layout, kBindingSourceCard, translated("来源连接"), source, QStringLiteral("data.routing"));
    auto *endpoint = new LumoraQt::LineEdit(card);
    endpoint->setText(storedText(kBindingSourceEndpoint));
    addBindingRow(this, layout, kBindingSourceEndpoint, translated("来源子通道"), endpoint);

    // 4. Point map picker; its items come with the visibility pass.
    auto *mapSignal = new LumoraQt::EditableComboBox(card);
    mapSignal->setObjectName(QStringLiteral("binding.mbMapSignal"));
    mapSignal->setPlaceholderText(translated("搜索点名、标识或地址"));
    mapSignal->setMaxVisibleItems(12);
    addRow(layout, QStringLiteral("binding.mbMapSignal"), translated("点表信号"), mapSignal);
    connect(mapSignal, &LumoraQt::EditableComboBox::currentIndexChanged, this,
            [this](int index) { selectModbusMapPoint(index); });
    // Choosing the current point again applies it again; a box that a rebuild replaced says nothing.
    const QPointer<LumoraQt::EditableComboBox> mapBox = mapSignal;
    // currentIndexChanged stays silent when the index is the same, so a second signal is needed
    // for a repeated choice. The comparison with the registered row makes sure the box that sent
    // it is still the one in the form.
    connect(mapSignal, &LumoraQt::EditableComboBox::activated, this, [this, mapBox](int index) {
        if (mapBox && rows.value(QStringLiteral("binding.mbMapSignal")).second == mapBox.data())
            selectModbusMapPoint(index);
    });

    // 5. Receive frame format of the binding.
    addReceiveEditorRow(layout, QStringLiteral("binding.receiveFormat"), ReceiveTarget::Binding);

    // 6. to 8. S7.
    const QJsonValue s7Value = binding.value(QStringLiteral("s7"));
    // A missing "s7" member, or one that is not an object, becomes an empty object here, which
    // gives the defaults below: DB1.DBD4, REAL and period 0.
    const QJsonObject s7 = s7Value.toObject();
    auto *s7Row = new QWidget(card);
    auto *s7Layout = new QHBoxLayout(s7Row);
    s7Layout->setContentsMargins(0, 0, 0, 0);
    s7Layout->setSpacing(4);
    auto *s7Address = new LumoraQt::LineEdit(s7Row);
    const QJsonValue storedAddress = s7.value(QStringLiteral("address"));
    s7Address->setText(storedAddress.isString() ? storedAddress.toString() : QStringLiteral("DB1.DBD4"));
    s7Address->setPlaceholderText(QStringLiteral("DB1.DBD4"));
    // Never narrower than a usual address: a long label puts the row under it instead.
    s7Address->ensurePolished();
    // The metrics are taken after polishing, since a style sheet may still change the font up to
    // then.
    const QFontMetrics addressMetrics = s7Address->fontMetrics();
    // A line edit's size hint is the width of 17 letters x plus frame and margins. Taking the 17
    // letters off leaves that surrounding part, for example 190 - 17 * 8 = 54 pixels, to which the
    // width of the address text is added.
    const int addressChrome = s7Address->sizeHint().width() - 17 * addressMetrics.horizontalAdvance(u'x');
    s7Address->setMinimumWidth(addressMetrics.horizontalAdvance(QStringLiteral("DB1.DBD4")) + addressChrome);
    s7Layout->addWidget(s7Address, 1);
    auto *builder =
        new LumoraQt::TransparentToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Edit, LumoraQt::Theme::Auto), s7Row);
    builder->setObjectName(QStringLiteral("s7AddressBuilderButton"));
    builder->setToolTip(translated("可视化构建 S7 地址"));
    keepSquareBeside(builder, s7Address);
    s7Layout->addWidget(builder);
    // The row holds a container with the edit and the button, so addBindingRow does not fit: the
    // container goes into the layout, but the line edit itself must be registered, or the commit
    // would find no text in it.
    bindingFields.insert(QStringLiteral("s7Address"), s7Address);
    addRow(layout, QStringLiteral("binding.s7Address"), translated("S7 地址"), s7Row, QStringLiteral("s7.addressing"));
    connect(s7Address, &QLineEdit::textChanged, this, [this] { commitBinding(QStringLiteral("s7Address")); });

    auto *s7Type = bindingChoiceBox(card, S7::dataTypes(), s7.value(QStringLiteral("dataType")), QStringLiteral("REAL"));
    addBindingRow(this, layout, QStringLiteral("s7DataType"), translated("S7 数据类型"), s7Type);
    auto *s7Period = bindingSpinBox(card, 0, 60000, intPropertyOr(s7, QStringLiteral("period"), 0), translated("默认周期"));
    addBindingRow(this, layout, QStringLiteral("s7Period"), translated("S7 采集周期(ms)"), s7Period);
    // The address builder reports back later through a callback, by which time a rebuild may have
    // deleted these editors. The guarded pointers turn null then, and the answer is dropped.
    const QPointer<LumoraQt::LineEdit> addressEdit = s7Address;
    const QPointer<LumoraQt::ComboBox> typeBox = s7Type;
    connect(builder, &QAbstractButton::clicked, this, [this, addressEdit, typeBox] {
        if (!addressEdit || !typeBox)
            return;
        const InteractionScope scope(this);
        openS7AddressBuilder(window(), addressEdit->text(), selectedValue(typeBox), false,
                             [addressEdit, typeBox](const QString &address, const QString &dataType) {
                                 // Setting the text emits textChanged, so the address is committed
                                 // before the data type is touched. That is why the type box is
                                 // checked on its own afterwards rather than together with the
                                 // address.
                                 if (addressEdit)
                                     addressEdit->setText(address);
                                 if (typeBox)
                                     selectValue(typeBox, dataType);
                             });
    });

    // 9. Example of what an industrial widget expects.
    const IndustrialCapabilities capabilities =
        industrialCapabilities(type, item->properties.value(QStringLiteral("feedbackMode")).toString());
    // Widget types without a sample get no row at all instead of an empty one.
    if (!capabilities.samplePayload.isEmpty()) {
        auto *example = new LumoraQt::CaptionLabel(translated("接收值示例 %1").arg(capabilities.samplePayload), card);
        example->setWordWrap(true);
        addRow(layout, QStringLiteral("binding.example"), QString(), example);
    }

    // 10. to 13. Key, CAN signal, JSON path and saving as a data point.
    auto *key = new BindingKeyEdit(card);
    key->setText(storedText(QStringLiteral("key")));
    addBindingRow(this, layout, QStringLiteral("key"), translated("绑定字段"), key);
    addCanBindingRow(layout, false);
    auto *jsonPath = new BindingKeyEdit(card);
    jsonPath->setText(storedText(QStringLiteral("jsonPath")));
    addBindingRow(this, layout, QStringLiteral("jsonPath"), translated("JSON路径"), jsonPath);
    // Saving as a data point needs a project to put it in, and the form of a bare binding has no
    // widget reading to save.
    if (!bindingOnly && project) {
        auto *save = new LumoraQt::TransparentPushButton(translated("存为工程数据点"), card);
        save->setObjectName(QStringLiteral("saveBindingAsDataPoint"));
        addRow(layout, QStringLiteral("binding.savePoint"), QString(), save);
        connect(save, &QAbstractButton::clicked, this, [this] { saveBindingAsDataPoint(); });
    }

    // 14. to 18. HEX bytes.
    addBindingRow(this, layout, QStringLiteral("byteOffset"), translated("字节偏移"),
                  bindingSpinBox(card, 0, 9999, intPropertyOr(binding, QStringLiteral("byteOffset"), 0)));
    addBindingRow(this, layout, QStringLiteral("dataType"), translated("数据类型"),
                  bindingChoiceBox(card, rawBindingDataTypes(), binding.value(QStringLiteral("dataType")),
                                 QStringLiteral("uint16")));
    addBindingRow(this, layout, QStringLiteral("byteOrder"), translated("字节序"),
                  bindingChoiceBox(card, {QStringLiteral("大端(BE)"), QStringLiteral("小端(LE)")},
                                 binding.value(QStringLiteral("byteOrder")), QStringLiteral("大端(BE)")));
    auto *header = new LumoraQt::LineEdit(card);
    header->setPlaceholderText(translated("如 AA 55"));
    header->setText(storedText(QStringLiteral("frameHeader")));
    addBindingRow(this, layout, QStringLiteral("frameHeader"), translated("帧头(HEX)"), header);
    auto *tail = new LumoraQt::LineEdit(card);
    tail->setPlaceholderText(translated("如 0D 0A"));
    tail->setText(storedText(QStringLiteral("frameTail")));
    addBindingRow(this, layout, QStringLiteral("frameTail"), translated("帧尾(HEX)"), tail);

    // 19. to 31. Modbus.
    addBindingRow(this, layout, QStringLiteral("mbArea"), translated("读取区"),
                  bindingChoiceBox(card, ModbusArea::options(), binding.value(QStringLiteral("mbArea")),
                                 ModbusArea::HoldingRegisters.toString()));
    addBindingRow(this, layout, QStringLiteral("mbRegIndex"), translated("读取地址"),
                  bindingSpinBox(card, 0, 65535, intPropertyOr(binding, QStringLiteral("mbRegIndex"), 0)),
                  QStringLiteral("modbus.addressing"));
    // -1 means that no single bit is picked and the whole register is read; being the minimum, it
    // is also the value the special text stands for.
    addBindingRow(this, layout, QStringLiteral("mbBit"), translated("位号"),
                  bindingSpinBox(card, -1, 15, intPropertyOr(binding, QStringLiteral("mbBit"), -1), translated("整个寄存器")));
    addBindingRow(this, layout, QStringLiteral("mbDataType"), translated("数据类型"),
                  bindingChoiceBox(card, CommandEncoder::dataTypes(), binding.value(QStringLiteral("mbDataType")),
                                 QStringLiteral("uint16")));
    auto *span = new LumoraQt::CaptionLabel(card);
    span->setObjectName(QStringLiteral("modbusRegisterSpanHint"));
    span->setWordWrap(true);
    addRow(layout, QStringLiteral("binding.mbSpan"), QString(), span);
    const QStringList orders = CommandEncoder::registerOrders();
    // value(0) gives an empty string for an empty list, where at(0) would assert.
    addBindingRow(this, layout, QStringLiteral("mbRegOrder"), translated("寄存器序"),
                  bindingChoiceBox(card, orders, binding.value(QStringLiteral("mbRegOrder")), orders.value(0)));
    addBindingNumberRow(this, layout, binding, kBindingScale, translated("缩放系数"), 1.0);
    addBindingNumberRow(this, layout, binding, kBindingOffset, translated("偏移量"), 0.0);
    // The function code sits in the item data as a number, which is how bindingEditorNumber reads
    // a choice box. A missing filter is passed as -1.
    auto *fcFilter = makeModbusFcCombo(card, intPropertyOr(binding, QStringLiteral("mbFcFilter"), -1));
    fcFilter->setObjectName(QStringLiteral("bindingMbFcFilter"));
    addBindingRow(this, layout, QStringLiteral("mbFcFilter"), translated("功能码过滤"), fcFilter);
    addBindingRow(this, layout, QStringLiteral("mbSlaveFilter"), translated("从站过滤"),
                  bindingSpinBox(card, -1, 247, intPropertyOr(binding, QStringLiteral("mbSlaveFilter"), -1),
                          translated("连接默认从站")));
    // A period taken from a point map may exceed what a user types by hand.
    const int periodLimit = binding.contains(QStringLiteral("mbMapKey")) ? std::numeric_limits<int>::max() : 60000;
    addBindingRow(this, layout, QStringLiteral("mbPeriod"), translated("采集周期(ms)"),
                  bindingSpinBox(card, 0, periodLimit, intPropertyOr(binding, QStringLiteral("mbPeriod"), 0),
                          translated("默认周期")));
    const QString enableKey = ModbusPoll::EnableParameter.toString();
    // The picker is looked up by the parameter's own name, so the same text serves as stored
    // member, row key and object name. An emptied picker removes the member on commit, and the
    // placeholder then tells what applies.
    PointChoiceBox *enable = controlParameterPicker(card, project, storedText(enableKey), QJsonValue::Bool,
                                                    translated("始终自动读取"));
    enable->setObjectName(QStringLiteral("binding.") + enableKey);
    addBindingRow(this, layout, enableKey, translated("自动读取开关参数"), enable,
                  QStringLiteral("modbus.poll-parameters"));
    const QString periodKey = ModbusPoll::PeriodParameter.toString();
    PointChoiceBox *period = controlParameterPicker(card, project, storedText(periodKey), QJsonValue::Double,
                                                    translated("沿用采集周期"));
    period->setObjectName(QStringLiteral("binding.") + periodKey);
    period->setToolTip(translated("填写 0–60000 毫秒的整数。0 沿用采集周期，无效值会暂停自动读取。"));
    addBindingRow(this, layout, periodKey, translated("采集周期参数"), period, QStringLiteral("modbus.poll-parameters"));

    // 32. to 34. Problem, expression and the local slave table note.
    addBindingRow(this, layout, QStringLiteral("problem"), QString(), newProblemLabel(card));
    auto *expression = new LumoraQt::LineEdit(card);
    expression->setPlaceholderText(translated("如 value * 0.1"));
    expression->setText(storedText(QStringLiteral("expression")));
    addBindingRow(this, layout, QStringLiteral("expression"), translated("转换表达式"), expression,
                  QStringLiteral("data.expression"));
    if (!commandActivationProperty(type).isEmpty() || type == QLatin1String("ToggleSwitch")) {
        auto *note = new LumoraQt::CaptionLabel(translated("本地从站表可读写，启用转换或对外下发时仅回读。"), card);
        note->setWordWrap(true);
        addRow(layout, QStringLiteral("binding.localWrite"), QString(), note);
    }
}

void PropertyEditor::saveBindingAsDataPoint()
{
    if (!item)
        return;
    const QJsonObject binding = item->binding;
    QString name = item->id;
    // The name comes from the first source that fits: the key, then the JSON path, then the S7
    // address, and last the widget's id. A widget bound by S7 address with neither text stored is
    // thus named like "DB1.DBD4".
    if (const QJsonValue key = binding.value(QStringLiteral("key")); key.isString()) {
        name = key.toString();
    } else if (const QJsonValue path = binding.value(QStringLiteral("jsonPath")); path.isString()) {
        name = path.toString();
    } else if (const std::optional<BindingEntry> entry = BindingEntry::fromWidget(item->toJson());
               entry && entry->s7Point) {
        name = entry->s7Point->address.text;
    }
    // The binding handed over is the one read at the start, with the widget passed along as the
    // place it came from.
    addDataPoint(binding, name, item.data());
}

namespace {

// The text of a binding editor: a choice's value, a line edit's trimmed text, else empty.
QString bindingEditorText(const QHash<QString, QWidget *> &fields, const QString &key)
{
    // An unregistered key yields a null pointer, which fails both casts and ends as the empty
    // text, so callers need no check of their own.
    QWidget *field = fields.value(key);
    if (auto *choice = qobject_cast<LumoraQt::ComboBox *>(field))
        return selectedValue(choice);
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text().trimmed();
    return QString();
}

// Counterpart of bindingEditorText for whole numbers: a spin box gives its value, a choice box the
// number in its item data, and an unknown or missing editor 0.
int bindingEditorNumber(const QHash<QString, QWidget *> &fields, const QString &key)
{
    QWidget *field = fields.value(key);
    if (auto *spin = qobject_cast<QSpinBox *>(field))
        return spin->value();
    if (auto *choice = qobject_cast<LumoraQt::ComboBox *>(field))
        return choice->currentData().toInt();
    return 0;
}

// Whether the editor of key can show the stored value as it is; one it cannot show (wrong JSON
// type, not a whole number, out of the spin box's range) is kept until its own row is edited.
bool bindingEditorShowsNumber(const QHash<QString, QWidget *> &fields, const QString &key, const QJsonValue &stored)
{
    // The text "12" is read by intPropertyOr and appears as 12 in the box, yet it counts as not
    // shown, because writing the row back would change its JSON type.
    if (!stored.isDouble())
        return false;
    const double value = stored.toDouble();
    // A stored 3.5 is truncated to 3 for display, so it must not be taken for the value in the
    // box.
    if (!std::isfinite(value) || value != std::trunc(value))
        return false;
    // For an offset box from 0 to 9999, a stored 12000 appears clamped as 9999. Reporting it as
    // not shown keeps 12000 in the binding when some other row is committed.
    if (auto *spin = qobject_cast<QSpinBox *>(fields.value(key)))
        return value >= spin->minimum() && value <= spin->maximum();
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// The editors whose texts and numbers the commit of another row reads, in one fixed order.
const QStringList &bindingTextEditors()
{
    // The lists are compared position by position between two expression commits, so the order
    // must not vary at run time. An editor that commitBinding writes for other rows has to be
    // listed here or among the numbers; otherwise its change could be skipped by an expression
    // commit. Scale and offset are left out because only their own commits write them.
    static const QStringList names = {
        kBindingParseMode, QStringLiteral("key"), QStringLiteral("jsonPath"), QStringLiteral("dataType"),
        QStringLiteral("byteOrder"), QStringLiteral("frameHeader"), QStringLiteral("frameTail"),
        QStringLiteral("mbDataType"), QStringLiteral("mbRegOrder"), QStringLiteral("mbArea"), kBindingSourceCard,
        ModbusPoll::EnableParameter.toString(), ModbusPoll::PeriodParameter.toString(), kBindingSourceEndpoint,
        QStringLiteral("s7Address"), QStringLiteral("s7DataType")};
    return names;
}

const QStringList &bindingNumberEditors()
{
    static const QStringList names = {QStringLiteral("byteOffset"), QStringLiteral("mbRegIndex"),
                                      QStringLiteral("mbBit"),      QStringLiteral("mbFcFilter"),
                                      QStringLiteral("mbSlaveFilter"), QStringLiteral("mbPeriod"),
                                      QStringLiteral("s7Period")};
    return names;
}

// What the commit of the expression reads from every other editor: texts, numbers and the range
// of each spin box, which decides whether a stored number is shown.
void readOtherBindingEditors(const QHash<QString, QWidget *> &fields, QStringList &texts, QList<int> &numbers)
{
    // Both lists are appended to, so the caller passes them empty.
    texts.reserve(bindingTextEditors().size());
    for (const QString &name : bindingTextEditors())
        texts.append(bindingEditorText(fields, name));
    numbers.reserve(bindingNumberEditors().size() * 3);
    for (const QString &name : bindingNumberEditors()) {
        // Each editor takes three places: value, minimum, maximum. The bit box gives -1, -1, 15
        // when no bit is picked; an editor that is no spin box puts 0 for both limits.
        numbers.append(bindingEditorNumber(fields, name));
        const auto *spin = qobject_cast<const QSpinBox *>(fields.value(name));
        numbers.append(spin ? spin->minimum() : 0);
        numbers.append(spin ? spin->maximum() : 0);
    }
}

} // namespace

// Starts from the stored binding, applies the edited row and brings the other members in line with
// their editors, then assigns the result in one step, refreshes the rows and emits modified.
// Members an editor cannot represent survive until their own row is edited. Commits of the
// expression take a shorter path when nothing else can have changed.
void PropertyEditor::commitBinding(const QString &key)
{
    // While the form is being rebuilt its editors may be half filled, and a commit would write
    // their passing contents into the item.
    if (rebuilding || !item)
        return;
    if (key == kBindingSourceCard) {
        // Another connection's sub-channels differ: the old one goes without a commit of its own.
        if (auto *endpoint = qobject_cast<QLineEdit *>(bindingFields.value(kBindingSourceEndpoint))) {
            // Without the blocker, clearing would start a nested commit for the sub-channel before
            // this one has read the binding. The member itself is removed further down, where a
            // change of the connection counts as an edit of the sub-channel too.
            const QSignalBlocker blocker(endpoint);
            endpoint->clear();
        }
    }
    const QJsonObject stored = item->binding;
    QJsonObject binding = stored;
    // Asked before anything is written, as it concerns the binding the rows were last laid out
    // for. It is narrowed later if another row turns out to have something to write.
    bool expressionOnly = key == kBindingExpression && bindingPassCurrent(stored);
    // The other rows write what follows from the stored binding and their editors alone.
    std::optional<ExpressionCommitInputs> read;
    bool othersWrite = true;
    if (key == kBindingExpression) {
        read.emplace();
        read->item = item;
        read->bindingEdits = item->binding.edits();
        readOtherBindingEditors(bindingFields, read->texts, read->numbers);
        const std::optional<ExpressionCommitInputs> &noted = expressionCommitInputs;
        // The notes apply only to the same item, with the same edit state and the same editor
        // contents. They exist only after an expression commit in which the other rows wrote
        // nothing, so under equal inputs they would write nothing again and can be skipped.
        othersWrite = !(noted && noted->item == item && noted->bindingEdits == read->bindingEdits
                        && noted->texts == read->texts && noted->numbers == read->numbers);
        // The expression goes into the binding as it stood before the first keystroke of the
        // row: an object keeps the bytes of every text it replaced, and copying them on every
        // keystroke would make each keystroke slower than the one before.
        if (!othersWrite)
            binding = noted->base;
    }
    const QJsonObject before = binding;
    // The notes are dropped on each commit that gets this far and put back only near the end. This
    // must follow the lines above, which still read them through a reference.
    expressionCommitInputs.reset();

    if (key == kBindingScale || key == kBindingOffset) {
        auto *edit = qobject_cast<QLineEdit *>(bindingFields.value(key));
        auto *kitEdit = qobject_cast<LumoraQt::LineEdit *>(edit);
        QLocale c = QLocale::c();
        // Without this option "1,000" would be read as 1000; with it the text is refused as a
        // number.
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double value = edit ? c.toDouble(edit->text().trimmed(), &ok) : 0.0;
        // A scale of 0 is refused because it would turn each reading into the same value. Refused
        // input marks the edit and returns before the item is touched, so the last valid number
        // stays stored and modified is not emitted.
        if (!ok || !std::isfinite(value) || (key == kBindingScale && value == 0.0)) {
            if (kitEdit)
                kitEdit->setError(true);
            return;
        }
        if (kitEdit)
            kitEdit->setError(false);
        // The default is stored as absence: typing 1 as scale or 0 as offset removes the member,
        // and a missing member shows that same default when the form is built again.
        if (value == (key == kBindingScale ? 1.0 : 0.0))
            binding.remove(key);
        else
            binding.insert(key, value);
    }

    // A stored value of another JSON type than its row edits stays until that row is edited. A
    // value equal to the stored one is not written again: a keystroke writes every key, and the
    // object would keep the bytes of each text it replaced.
    const auto writeText = [&](const QString &name) {
        // A stored key of 5, a number, survives an edit of the read area but is replaced by text
        // once its own row is edited. A missing member is written even when its editor is empty,
        // so the first commit of a new binding fills in all these members.
        const QJsonValue old = stored.value(name);
        if (name != key && bindingHasValue(old) && !old.isString())
            return;
        const QString text = bindingEditorText(bindingFields, name);
        if (!old.isString() || old.toString() != text)
            binding.insert(name, text);
    };
    const auto writeNumber = [&](const QString &name) {
        // Unlike a text, a number can have the right JSON type and still not fit its editor, so
        // the test asks the editor and not only the type.
        const QJsonValue old = stored.value(name);
        if (name != key && bindingHasValue(old) && !bindingEditorShowsNumber(bindingFields, name, old))
            return;
        const QJsonValue number = bindingEditorNumber(bindingFields, name);
        if (old != number)
            binding.insert(name, number);
    };
    const auto writeOptionalText = [&](const QString &name, bool edited) {
        // The old value comes from before, not from stored, as the two differ when the noted base
        // is in use. Say "value" is stored, the base has no expression and a space is typed behind
        // it: the trimmed text equals the stored one, and a comparison with that would skip the
        // insert and lose the expression.
        const QJsonValue old = before.value(name);
        if (!edited && bindingHasValue(old) && !old.isString())
            return;
        const QString text = bindingEditorText(bindingFields, name);
        // An optional member has no empty form: clearing the editor removes it, where writeText
        // would store an empty string.
        if (text.isEmpty())
            binding.remove(name);
        else if (!old.isString() || old.toString() != text)
            binding.insert(name, text);
    };

    if (othersWrite) {
        writeText(kBindingParseMode);
        for (const char *name : {"key", "jsonPath", "dataType", "byteOrder", "frameHeader", "frameTail", "mbDataType",
                                 "mbRegOrder", "mbArea", "sourceCardId"})
            writeText(QString::fromLatin1(name));
        for (const char *name : {"byteOffset", "mbRegIndex", "mbBit", "mbFcFilter", "mbSlaveFilter", "mbPeriod"})
            writeNumber(QString::fromLatin1(name));
        for (const Word name : {ModbusPoll::EnableParameter, ModbusPoll::PeriodParameter})
            writeOptionalText(name.toString(), key == name.toString());
        // The changed connection is named here as well, so that the sub-channel cleared above is
        // removed even if its stored value was not text.
        writeOptionalText(kBindingSourceEndpoint, key == kBindingSourceEndpoint || key == kBindingSourceCard);

        const QJsonValue oldS7 = stored.value(QStringLiteral("s7"));
        const bool s7Edited = key == QLatin1String("s7Address") || key == QLatin1String("s7DataType")
            || key == QLatin1String("s7Period");
        // An "s7" member that is neither unset nor an object is left as it is until one of the
        // three S7 rows is edited.
        if (s7Edited || !bindingHasValue(oldS7) || oldS7.isObject()) {
            const QJsonObject old = oldS7.toObject();
            const auto member = [&](const QString &name, const QString &editor, bool textMember) -> QJsonValue {
                // Applies the rule of writeText and writeNumber to one part of the S7 object: what
                // the editor cannot show is handed back unchanged, unless that very editor was
                // changed.
                const QJsonValue was = old.value(name);
                const bool shown = textMember ? was.isString() : bindingEditorShowsNumber(bindingFields, editor, was);
                if (key != editor && bindingHasValue(was) && !shown)
                    return was;
                if (textMember)
                    return bindingEditorText(bindingFields, editor);
                return bindingEditorNumber(bindingFields, editor);
            };
            const QString names[] = {QStringLiteral("address"), QStringLiteral("dataType"), QStringLiteral("period")};
            const QJsonValue values[] = {member(names[0], QStringLiteral("s7Address"), true),
                                         member(names[1], QStringLiteral("s7DataType"), true),
                                         member(names[2], QStringLiteral("s7Period"), false)};
            // Only an object of exactly these three members with equal values is left alone.
            // {"address":"DB1.DBD4"} alone has size 1, so it is written anew with the type and
            // period from their editors.
            bool same = oldS7.isObject() && old.size() == 3;
            for (int index = 0; same && index < 3; ++index)
                same = old.value(names[index]) == values[index];
            if (!same) {
                QJsonObject s7;
                for (int index = 0; index < 3; ++index)
                    s7.insert(names[index], values[index]);
                binding.insert(QStringLiteral("s7"), s7);
            }
        }
    }
    // Nothing written so far leaves the object shared with the stored one.
    const bool othersWrote = !(binding == before);
    expressionOnly = expressionOnly && !othersWrote;
    // The base is taken without the new expression, so the next keystroke replaces it there
    // instead of piling onto this one.
    if (read && !othersWrote)
        read->base = binding;
    // The expression is written on every route, also when the other rows were skipped.
    writeOptionalText(kBindingExpression, key == kBindingExpression);

    item->binding = binding;
    if (read && !othersWrote) {
        // The edit state is read again after the assignment, because the next keystroke compares
        // with what it finds then; the state read at the start would no longer describe the
        // binding just stored.
        read->bindingEdits = item->binding.edits();
        expressionCommitInputs = std::move(read);
    }
    // Holds only for an expression edit on an up-to-date layout where no other member changed;
    // then which rows are visible cannot depend on anything new, and the full pass is spared.
    if (expressionOnly) {
        updateExpressionRows();
    } else {
        const QString rowKey = QStringLiteral("binding.") + key;
        const int scroll = verticalScrollBar()->value();
        // The position is measured before the pass, which may show or hide rows above this one. A
        // row at 900 with the view scrolled to 600 sits 300 below the top edge, and that distance
        // is handed on to be kept. A row without a position is not moved.
        const std::optional<int> offset = rowOffset(rowKey);
        updateVisibility();
        if (offset)
            keepRowInPlace(rowKey, *offset - scroll, scroll);
    }
    // Comes last, so that listeners find the item and the rows already updated. It names the item
    // and the row, as in "binding:w1:mbArea", and is also emitted when the commit left the binding
    // equal.
    Q_EMIT modified(QStringLiteral("binding:%1:%2").arg(item->id, key));
}

void PropertyEditor::focusBindingField(const QString &key)
{
    QWidget *field = bindingFields.value(key);
    // A field that is unknown or hidden in the current mode cannot take the focus usefully, so the
    // parse mode row stands in, being the one that decides which fields appear.
    if (!field || bindingEditorHidden(field, content))
        field = bindingFields.value(kBindingParseMode);
    if (!field)
        return;
    // Scrolling comes before the focus and keeps a margin of 50 pixels, so the row is not left at
    // the very edge of the view.
    ensureWidgetVisible(field, 50, 50);
    field->setFocus(Qt::OtherFocusReason);
}

} // namespace tmsl
