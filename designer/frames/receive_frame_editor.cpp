#include "designer/frames/receive_frame_editor.h"

#include "core/catalog/industrial_catalog.h"
#include "core/logic/binding.h"
#include "core/protocol/hex_frame.h"
#include "core/text/translation.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tmsl {

// The value form stays private to this file; the named namespace keeps it apart from any other
// file's binding form in the same unity batch.
namespace receive_editor {
namespace {

constexpr QStringView keyMatchMode(u"键值匹配");
constexpr QStringView jsonPathMode(u"JSON路径");
constexpr QStringView hexBytesMode(u"HEX字节提取");
constexpr int maximumByteOffset = 9999;

QString bindingText(const QJsonObject &binding, const QString &key)
{
    return binding.value(key).isString() ? binding.value(key).toString() : QString();
}

// "byteOffset" as the spin box shows it: integral numbers clamped, anything else 0.
int bindingOffset(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number))
        return 0;
    return int(std::clamp(number, 0.0, double(maximumByteOffset)));
}

// Its controls are open to the editor in this file, which reads the mode and the header and tail
// texts in its own acceptance check.
class BindingForm : public QWidget {
public:
    BindingForm(const ReceiveValueSettings &settings, bool templateFields, QWidget *parent);

    QJsonObject values() const;
    QJsonObject changes() const;
    void updateRows();
    void onChanged(std::function<void()> callback);
    void setFieldNames(const QStringList &names);
    void useField(const QString &field, bool jsonPath);
    void followFieldRename(const QString &from, const QString &to);

private:
    LumoraQt::LineEdit *addText(const QJsonObject &binding, const QString &key, const QString &objectName,
                                const char *label, const char *placeholder);

public:
    QFormLayout *layout = nullptr;
    QString widgetType;
    LumoraQt::ComboBox *modeBox = nullptr;
    LumoraQt::EditableComboBox *fieldBox = nullptr;
    LumoraQt::LineEdit *pathEdit = nullptr;
    LumoraQt::SpinBox *offsetSpin = nullptr;
    LumoraQt::ComboBox *typeBox = nullptr;
    LumoraQt::ComboBox *orderBox = nullptr;
    LumoraQt::LineEdit *headerEdit = nullptr;
    LumoraQt::LineEdit *tailEdit = nullptr;
    LumoraQt::CaptionLabel *offsetNote = nullptr;
    LumoraQt::LineEdit *expressionEdit = nullptr;
    QStringList fieldNames;
    QJsonObject initialValues;
    bool updating = false;
};

BindingForm::BindingForm(const ReceiveValueSettings &settings, bool templateFields, QWidget *parent)
    : QWidget(parent)
    , layout(new QFormLayout(this))
    , widgetType(settings.widgetType)
{
    const QJsonObject &binding = settings.binding;
    layout->setContentsMargins(8, 10, 8, 0);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    modeBox = new LumoraQt::ComboBox(this);
    modeBox->setObjectName(QStringLiteral("receiveValueMode"));
    modeBox->addItem(translated(templateFields ? "按模板字段取值" : "按字段取值"), QIcon(), keyMatchMode.toString());
    modeBox->addItem(translated(jsonPathMode.toString()), QIcon(), jsonPathMode.toString());
    if (supportsBindingMode(widgetType, hexBytesMode))
        modeBox->addItem(translated("手动按字节取值"), QIcon(), hexBytesMode.toString());
    const QJsonValue storedMode = binding.value(QStringLiteral("parseMode"));
    selectValue(modeBox, storedMode.isString() ? storedMode.toString() : keyMatchMode.toString());
    layout->addRow(translated("取值方式"), modeBox);

    fieldBox = new LumoraQt::EditableComboBox(this);
    fieldBox->setObjectName(QStringLiteral("receiveValueField"));
    fieldBox->setPlaceholderText(translated("选择或填写字段名"));
    fieldBox->setText(bindingText(binding, QStringLiteral("key")));
    layout->addRow(translated("取值字段"), fieldBox);

    pathEdit = addText(binding, QStringLiteral("jsonPath"), QStringLiteral("receiveValuePath"), "JSON路径",
                       "data.speed");

    offsetSpin = new LumoraQt::SpinBox(this);
    offsetSpin->setObjectName(QStringLiteral("receiveValueOffset"));
    offsetSpin->setRange(0, maximumByteOffset);
    offsetSpin->setValue(bindingOffset(binding.value(QStringLiteral("byteOffset"))));
    layout->addRow(translated("字节偏移"), offsetSpin);

    typeBox = new LumoraQt::ComboBox(this);
    typeBox->setObjectName(QStringLiteral("receiveValueType"));
    addValueItems(typeBox, rawBindingDataTypes());
    const QJsonValue storedType = binding.value(QStringLiteral("dataType"));
    selectValue(typeBox, storedType.isString() ? storedType.toString() : QStringLiteral("uint16"));
    layout->addRow(translated("数据类型"), typeBox);

    orderBox = new LumoraQt::ComboBox(this);
    orderBox->setObjectName(QStringLiteral("receiveValueOrder"));
    addValueItems(orderBox, HexOptions::byteOrders());
    selectValue(orderBox, bindingText(binding, QStringLiteral("byteOrder")));
    layout->addRow(translated("字节序"), orderBox);

    headerEdit = addText(binding, QStringLiteral("frameHeader"), QStringLiteral("receiveValueHeader"), "剥除帧头",
                         "如 AA 55");
    tailEdit = addText(binding, QStringLiteral("frameTail"), QStringLiteral("receiveValueTail"), "剥除帧尾",
                       "如 0D 0A");

    offsetNote = new LumoraQt::CaptionLabel(translated("偏移从剥除帧头后的第 0 字节开始。"), this);
    offsetNote->setWordWrap(true);
    layout->addRow(offsetNote);

    expressionEdit = addText(binding, QStringLiteral("expression"), QStringLiteral("receiveValueExpression"),
                             "转换表达式", "如 value * 0.1");
    // A structured reading (battery cells, bench supply) has no single number to convert.
    if (industrialCapabilities(widgetType, QStringView()).structured)
        layout->setRowVisible(expressionEdit, false);

    initialValues = values();
    updateRows();
}

LumoraQt::LineEdit *BindingForm::addText(const QJsonObject &binding, const QString &key, const QString &objectName,
                                         const char *label, const char *placeholder)
{
    auto *edit = new LumoraQt::LineEdit(this);
    edit->setObjectName(objectName);
    edit->setText(bindingText(binding, key));
    edit->setPlaceholderText(translated(placeholder));
    layout->addRow(translated(label), edit);
    return edit;
}

QJsonObject BindingForm::values() const
{
    return QJsonObject{
        {QStringLiteral("parseMode"), selectedValue(modeBox)},
        {QStringLiteral("key"), fieldBox->text().trimmed()},
        {QStringLiteral("jsonPath"), pathEdit->text().trimmed()},
        {QStringLiteral("byteOffset"), offsetSpin->value()},
        {QStringLiteral("dataType"), selectedValue(typeBox)},
        {QStringLiteral("byteOrder"), selectedValue(orderBox)},
        {QStringLiteral("frameHeader"), headerEdit->text().trimmed()},
        {QStringLiteral("frameTail"), tailEdit->text().trimmed()},
        {QStringLiteral("expression"), expressionEdit->text().trimmed()},
    };
}

QJsonObject BindingForm::changes() const
{
    // Compared with what the form showed, so a default, clamp or trim the user never touched is
    // never handed back over the stored value.
    QJsonObject changed;
    const QJsonObject current = values();
    for (auto it = current.begin(); it != current.end(); ++it) {
        if (it.value() != initialValues.value(it.key()))
            changed.insert(it.key(), it.value());
    }
    return changed;
}

void BindingForm::updateRows()
{
    const QString mode = selectedValue(modeBox);
    const bool hexBytes = mode == hexBytesMode;
    layout->setRowVisible(fieldBox, mode == keyMatchMode);
    layout->setRowVisible(pathEdit, mode == jsonPathMode);
    for (QWidget *row : {static_cast<QWidget *>(offsetSpin), static_cast<QWidget *>(typeBox),
                         static_cast<QWidget *>(headerEdit), static_cast<QWidget *>(tailEdit)})
        layout->setRowVisible(row, hexBytes);
    layout->setRowVisible(orderBox, hexBytes && HexOptions::fieldSize(selectedValue(typeBox)) >= 2);
    layout->setRowVisible(offsetNote, hexBytes && !headerEdit->text().trimmed().isEmpty());
}

void BindingForm::onChanged(std::function<void()> callback)
{
    const auto changed = [this, callback = std::move(callback)] {
        if (updating)
            return;
        updateRows();
        if (callback)
            callback();
    };
    for (LumoraQt::ComboBox *box : {modeBox, typeBox, orderBox})
        connect(box, &LumoraQt::ComboBox::currentIndexChanged, this, changed);
    connect(fieldBox, &LumoraQt::EditableComboBox::currentTextChanged, this, changed);
    connect(offsetSpin, &QSpinBox::valueChanged, this, changed);
    for (LumoraQt::LineEdit *edit : {pathEdit, headerEdit, tailEdit, expressionEdit})
        connect(edit, &QLineEdit::textChanged, this, changed);
}

void BindingForm::setFieldNames(const QStringList &names)
{
    QStringList unique;
    for (const QString &name : names) {
        if (!unique.contains(name))
            unique.append(name);
    }
    if (unique == fieldNames)
        return;
    const bool wasUpdating = std::exchange(updating, true);
    const QString typed = fieldBox->text();
    fieldNames = unique;
    fieldBox->clear();
    fieldBox->addItems(fieldNames);
    fieldBox->setCurrentText(typed);
    updating = wasUpdating;
}

void BindingForm::useField(const QString &field, bool jsonPath)
{
    const bool wasUpdating = std::exchange(updating, true);
    if (jsonPath) {
        selectValue(modeBox, jsonPathMode.toString());
        pathEdit->setText(field);
    } else {
        selectValue(modeBox, keyMatchMode.toString());
        fieldBox->setCurrentText(field);
    }
    updateRows();
    updating = wasUpdating;
}

void BindingForm::followFieldRename(const QString &from, const QString &to)
{
    if (fieldBox->text().trimmed() != from)
        return;
    const bool wasUpdating = std::exchange(updating, true);
    fieldBox->setCurrentText(to);
    updating = wasUpdating;
}

BindingForm *bindingForm(QWidget *form)
{
    return dynamic_cast<BindingForm *>(form);
}

const BindingForm *bindingForm(const QWidget *form)
{
    return dynamic_cast<const BindingForm *>(form);
}

} // namespace
} // namespace receive_editor

QWidget *createReceiveValueForm(const ReceiveValueSettings &settings, bool templateFields, QWidget *parent)
{
    return new receive_editor::BindingForm(settings, templateFields, parent);
}

QJsonObject receiveValueFormValues(const QWidget *form)
{
    const auto *binding = receive_editor::bindingForm(form);
    return binding ? binding->values() : QJsonObject();
}

QJsonObject receiveValueFormChanges(const QWidget *form)
{
    const auto *binding = receive_editor::bindingForm(form);
    return binding ? binding->changes() : QJsonObject();
}

void onReceiveValueFormChanged(QWidget *form, std::function<void()> callback)
{
    if (auto *binding = receive_editor::bindingForm(form))
        binding->onChanged(std::move(callback));
}

void setReceiveValueFormFieldNames(QWidget *form, const QStringList &names)
{
    if (auto *binding = receive_editor::bindingForm(form))
        binding->setFieldNames(names);
}

void useReceiveValueFormField(QWidget *form, const QString &field, bool jsonPath)
{
    if (auto *binding = receive_editor::bindingForm(form))
        binding->useField(field, jsonPath);
}

void followReceiveValueFormRename(QWidget *form, const QString &from, const QString &to)
{
    if (auto *binding = receive_editor::bindingForm(form))
        binding->followFieldRename(from, to);
}

} // namespace tmsl
