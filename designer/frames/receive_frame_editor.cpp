/*
 * Builds a dialog that edits how received frames are parsed, with an optional form that picks one
 * value out of a frame. A text page and a HEX page each own a configuration, and the mode box
 * decides which one is shown, checked and returned. Edits in the framing rows, field buttons and
 * value form end in refresh(), which passes the current configuration and binding to the visible
 * preview. The selection in that preview in turn drives the field and byte buttons. The free
 * functions near the middle let other code host the value form alone as a plain QWidget.
 */
#include "designer/frames/receive_frame_editor.h"

#include "core/catalog/industrial_catalog.h"
#include "core/encoder/frame_template_rules.h"
#include "core/logic/binding.h"
#include "core/protocol/hex_frame.h"
#include "core/protocol/protocol_parser.h"
#include "core/text/hex_text.h"
#include "core/text/translation.h"
#include "designer/frames/receive_field_editor.h"
#include "designer/frames/receive_frame_fields.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/layout/flow_layout.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/scroll/scroll_area.h"
#include "kit/spin/spin_box.h"
#include "widgets/field_help.h"
#include "widgets/frames/receive_frame_preview.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonValue>
#include <QPointer>
#include <QResizeEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tmsl {

// The value form stays private to this file; the named namespace keeps it apart from any other
// file's binding form in the same unity batch.
namespace receive_editor {
namespace {

// The three mode strings are the values kept under "parseMode", so they are compared and stored
// untranslated; the labels in the mode box are separate and may differ from them.
constexpr QStringView keyMatchMode(u"键值匹配");
constexpr QStringView jsonPathMode(u"JSON路径");
constexpr QStringView hexBytesMode(u"HEX字节提取");
constexpr int maximumByteOffset = 9999;

// A missing key or a value of another type, such as the number 9, reads as an empty string, so the
// form starts with a blank control.
QString bindingText(const QJsonObject &binding, const QString &key)
{
    return binding.value(key).isString() ? binding.value(key).toString() : QString();
}

// "byteOffset" as the spin box shows it: integral numbers clamped, anything else 0.
int bindingOffset(const QJsonValue &value)
{
    // JSON strings fail here too, so "12" shows as 0 just as a missing key does.
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // A fraction is refused, not rounded: 12.5 shows as 0 while 12.0 goes on to the clamp.
    if (!std::isfinite(number) || number != std::floor(number))
        return 0;
    // The clamp runs on the double, before the conversion, so a huge number cannot overflow int:
    // 20000 becomes 9999 and -3 becomes 0.
    return int(std::clamp(number, 0.0, double(maximumByteOffset)));
}

// Its controls are open to the editor in this file, which reads the mode and the header and tail
// texts in its own acceptance check.
class BindingForm : public QWidget {
public:
    // templateFields changes the wording of the first mode entry and nothing else; the stored mode
    // value is the same either way.
    BindingForm(const ReceiveValueSettings &settings, bool templateFields, QWidget *parent);

    QJsonObject values() const;
    // Holds just the keys that differ from initialValues, so an empty object means that nothing
    // needs storing.
    QJsonObject changes() const;
    void updateRows();
    // Each call adds another set of connections next to the earlier ones, so a callback is meant
    // to be registered once per form.
    void onChanged(std::function<void()> callback);
    void setFieldNames(const QStringList &names);
    void useField(const QString &field, bool jsonPath);
    void followFieldRename(const QString &from, const QString &to);

private:
    // Adds a labelled text row filled from the binding's key. The label and placeholder are source
    // texts that are translated here.
    LumoraQt::LineEdit *addText(const QJsonObject &binding, const QString &key, const QString &objectName,
                                const char *label, const char *placeholder);

public:
    QFormLayout *layout = nullptr;
    // Decides whether the HEX byte mode is offered and whether the expression row is shown; the
    // preview also gets it as the widget's type.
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
    // The name list last put into fieldBox, kept so that an identical list can be skipped.
    QStringList fieldNames;
    // The values as the controls showed them right after construction, which is the baseline for
    // changes().
    QJsonObject initialValues;
    // True while code, not the user, rewrites controls; the change handler returns at once then,
    // so the callback does not run for half-finished states.
    bool updating = false;
};

// Fills every control from the stored binding, including those of modes that are not selected, so
// switching the mode back and forth loses no input. Defaults replace absent or wrongly typed
// values, and the rows that do not apply are hidden at the end.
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
    // Each entry carries the untranslated mode string as its data. That data is what
    // selectedValue() is compared with later, so the visible label can change without touching
    // stored bindings.
    modeBox->addItem(translated(templateFields ? "按模板字段取值" : "按字段取值"), QIcon(), keyMatchMode.toString());
    modeBox->addItem(translated(jsonPathMode.toString()), QIcon(), jsonPathMode.toString());
    // Widget types that cannot read raw bytes do not get this entry.
    if (supportsBindingMode(widgetType, hexBytesMode))
        modeBox->addItem(translated("手动按字节取值"), QIcon(), hexBytesMode.toString());
    const QJsonValue storedMode = binding.value(QStringLiteral("parseMode"));
    // A binding without a string "parseMode" opens in key matching mode.
    selectValue(modeBox, storedMode.isString() ? storedMode.toString() : keyMatchMode.toString());
    layout->addRow(translated("取值方式"), modeBox);

    fieldBox = new LumoraQt::EditableComboBox(this);
    fieldBox->setObjectName(QStringLiteral("receiveValueField"));
    fieldBox->setPlaceholderText(translated("选择或填写字段名"));
    // The text is set directly because the list is still empty here; names arrive later through
    // setFieldNames(), which keeps this text.
    fieldBox->setText(bindingText(binding, QStringLiteral("key")));
    layout->addRow(translated("取值字段"), fieldBox);

    pathEdit = addText(binding, QStringLiteral("jsonPath"), QStringLiteral("receiveValuePath"), "JSON路径",
                       "data.speed");

    offsetSpin = new LumoraQt::SpinBox(this);
    offsetSpin->setObjectName(QStringLiteral("receiveValueOffset"));
    // The same limit bounds bindingOffset(), so the spin box never has to alter the number passed
    // to it.
    offsetSpin->setRange(0, maximumByteOffset);
    offsetSpin->setValue(bindingOffset(binding.value(QStringLiteral("byteOffset"))));
    layout->addRow(translated("字节偏移"), offsetSpin);

    typeBox = new LumoraQt::ComboBox(this);
    typeBox->setObjectName(QStringLiteral("receiveValueType"));
    addValueItems(typeBox, rawBindingDataTypes());
    const QJsonValue storedType = binding.value(QStringLiteral("dataType"));
    // The fallback applies to the display alone: an absent type shows as uint16 but is not
    // reported by changes() unless the user picks something else.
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

    // Must come after the last control is filled. Taken earlier, the snapshot would lack some
    // stored values, and changes() would report them as edits the user never made.
    initialValues = values();
    updateRows();
}

// The stored text is shown untrimmed while values() trims it; since the baseline goes through
// values() as well, surrounding blanks alone do not count as a change.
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

// Reads all controls whether their rows are visible or not, so the result holds the same nine keys
// in every mode. Texts are trimmed on the way out.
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

// Walks the current values and keeps those that differ from the baseline. If a stored offset of
// 20000 was shown as 9999, "byteOffset" is left out until the user moves the spin box; setting it
// to 5 yields {"byteOffset": 5}. A value changed and then put back is left out again.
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

// Derives row visibility from the mode, data type and header text, without altering any value. It
// has to run after each of these changes, including those made under the updating guard, as
// useField() does itself.
void BindingForm::updateRows()
{
    const QString mode = selectedValue(modeBox);
    const bool hexBytes = mode == hexBytesMode;
    layout->setRowVisible(fieldBox, mode == keyMatchMode);
    layout->setRowVisible(pathEdit, mode == jsonPathMode);
    for (QWidget *row : {static_cast<QWidget *>(offsetSpin), static_cast<QWidget *>(typeBox),
                         static_cast<QWidget *>(headerEdit), static_cast<QWidget *>(tailEdit)})
        layout->setRowVisible(row, hexBytes);
    // Byte order means nothing for a single byte, so the row needs a type of at least two bytes as
    // well as the HEX mode.
    layout->setRowVisible(orderBox, hexBytes && HexOptions::fieldSize(selectedValue(typeBox)) >= 2);
    // The note explains offsets counted after a stripped header, so it appears only when a header
    // is entered; blanks do not count as one.
    layout->setRowVisible(offsetNote, hexBytes && !headerEdit->text().trimmed().isEmpty());
}

// Connects one shared handler to every input. The handler first updates the rows and then calls
// back, so the callback sees a form whose visible rows match its values. An empty callback is
// accepted and leaves just the row updates.
void BindingForm::onChanged(std::function<void()> callback)
{
    // The lambda is copied into each connection, and the callback with it. Using the form as
    // context object ends the connections when the form is destroyed.
    const auto changed = [this, callback = std::move(callback)] {
        // Without this test, refilling the name list would call back into the dialog's refresh(),
        // which calls setFieldNames() again.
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

// Replaces the suggestions without changing what the user typed or notifying the callback.
// Repeated names are listed once, in first-seen order: speed, rpm, speed gives speed, rpm.
void BindingForm::setFieldNames(const QStringList &names)
{
    QStringList unique;
    for (const QString &name : names) {
        if (!unique.contains(name))
            unique.append(name);
    }
    // The dialog calls this on each refresh, so an unchanged list must leave the combo box alone
    // instead of rebuilding it at every keystroke.
    if (unique == fieldNames)
        return;
    // The earlier flag is remembered and put back, not simply cleared, so a call made while
    // another guarded update is running does not lift that guard too soon.
    const bool wasUpdating = std::exchange(updating, true);
    // Saved before clear() and restored after the refill, so a name that is not among the new
    // suggestions survives as free text.
    const QString typed = fieldBox->text();
    fieldNames = unique;
    fieldBox->clear();
    fieldBox->addItems(fieldNames);
    fieldBox->setCurrentText(typed);
    updating = wasUpdating;
}

// Switches to the mode that fits the picked field and writes the field into that mode's own
// control; the other control keeps its text. The change handler is held back, so the caller has to
// refresh whatever depends on the form.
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
    // Called directly because the guarded handler skips it; otherwise the row of the former mode
    // would stay visible.
    updateRows();
    updating = wasUpdating;
}

// Keeps the binding pointing at a field that was renamed in the frame format. It acts only when
// the trimmed text equals the old name: with "speed" entered, a rename from speed to rpm writes
// rpm, while any other text stays. The callback does not run.
void BindingForm::followFieldRename(const QString &from, const QString &to)
{
    if (fieldBox->text().trimmed() != from)
        return;
    const bool wasUpdating = std::exchange(updating, true);
    fieldBox->setCurrentText(to);
    updating = wasUpdating;
}

// Side by side when wide enough, stacked otherwise; the sizes are reset only when the
// orientation flips, so a user's own division survives ordinary resizing.
class ReceiveEditorSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    // The test on the current orientation makes a flip happen once per crossing of the 720 pixel
    // limit. Later resizes on the same side go straight to the base class.
    void resizeEvent(QResizeEvent *event) override
    {
        const int width = event->size().width();
        const int height = event->size().height();
        if (width >= 720 && orientation() != Qt::Horizontal) {
            setOrientation(Qt::Horizontal);
            // The second part is the remainder, so rounding loses no pixel: a width of 1000 gives
            // 666 and 334.
            setSizes({2 * width / 3, width - 2 * width / 3});
        } else if (width < 720 && orientation() != Qt::Vertical) {
            setOrientation(Qt::Vertical);
            // Stacked, the sample side gets three quarters of the height: 800 splits into 600 and
            // 200.
            setSizes({3 * height / 4, height - 3 * height / 4});
        }
        // Comes last so that the base class lays out the panes with the orientation and sizes just
        // chosen.
        QSplitter::resizeEvent(event);
    }
};

// These indexes address both m_configs and m_pages, so the two arrays must keep the same order.
constexpr int textPageIndex = 0;
constexpr int hexPageIndex = 1;
const QString lineParser = QStringLiteral("line");
const QString hexParser = QStringLiteral("hex");
const QString bindingTab = QStringLiteral("binding");
const QString formatTab = QStringLiteral("format");

// The mode rows and the framing pages are separate forms; one label width lines their fields up.
void alignReceiveEditorLabels(const QList<QFormLayout *> &forms)
{
    // Two passes: the first collects the labels and their widest size hint, the second gives that
    // width to all of them. Hints of 60, 84 and 72 make each label at least 84 wide. Rows without
    // a label, such as a note spanning the form, have no label item and are skipped.
    QList<QWidget *> labels;
    int width = 0;
    for (QFormLayout *form : forms) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
            if (QWidget *label = item ? item->widget() : nullptr) {
                labels.append(label);
                width = std::max(width, label->sizeHint().width());
            }
        }
    }
    for (QWidget *label : labels)
        label->setMinimumWidth(width);
}

// With the horizontal bar off and the content resized to the viewport, long texts have to wrap
// instead of scrolling sideways.
LumoraQt::ScrollArea *receiveEditorScrollArea(QWidget *parent, QWidget *content)
{
    auto *area = new LumoraQt::ScrollArea(parent);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->enableTransparentBackground(true);
    area->setWidget(content);
    return area;
}

// BindingForm has no Q_OBJECT, so qobject_cast cannot identify it and dynamic_cast is used. Null
// or any other widget gives null, which the free functions below turn into an empty result or no
// action.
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

// Returns the form as a plain QWidget because its type is private to this file; callers reach it
// again through the functions that follow.
QWidget *createReceiveValueForm(const ReceiveValueSettings &settings, bool templateFields, QWidget *parent)
{
    return new receive_editor::BindingForm(settings, templateFields, parent);
}

// Gives the full set of nine keys, defaults included. An empty object means that the widget is not
// a value form.
QJsonObject receiveValueFormValues(const QWidget *form)
{
    const auto *binding = receive_editor::bindingForm(form);
    return binding ? binding->values() : QJsonObject();
}

// An empty object has two meanings here: nothing was changed, or the widget is not a value form.
QJsonObject receiveValueFormChanges(const QWidget *form)
{
    const auto *binding = receive_editor::bindingForm(form);
    return binding ? binding->changes() : QJsonObject();
}

// For another kind of widget the callback is dropped and will not be called.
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

// Does not trigger the callback registered with onReceiveValueFormChanged, so the caller must
// refresh its own view afterwards.
void useReceiveValueFormField(QWidget *form, const QString &field, bool jsonPath)
{
    if (auto *binding = receive_editor::bindingForm(form))
        binding->useField(field, jsonPath);
}

// Also silent towards the callback, and without effect when the form names a different field.
void followReceiveValueFormRename(QWidget *form, const QString &from, const QString &to)
{
    if (auto *binding = receive_editor::bindingForm(form))
        binding->followFieldRename(from, to);
}

using receive_editor::BindingForm;

// Builds the sample side, then the settings side, and connects the signals last, so that filling
// the controls does not run refresh() on a dialog that is half built. A non-empty template name
// turns on template mode; value settings add the tabs and the value form.
ReceiveFrameFormatDialog::ReceiveFrameFormatDialog(const LinkParser::Format &format, const QString &subtitle,
                                                   const std::optional<ReceiveValueSettings> &valueSettings,
                                                   const FrameEditorOptions &options, QWidget *parent)
    : AppDialog(translated(valueSettings                     ? "可视化接收与取值"
                           : !options.templateName.isEmpty() ? "可视化帧格式模板"
                                                             : "可视化接收帧格式"),
                parent)
    , m_options(options)
    , m_templateMode(!options.templateName.isEmpty())
    , m_valueSettings(valueSettings)
    , m_trackedSample(options.sample)
{
    setObjectName(QStringLiteral("receiveFrameFormatEditor"));
    setPreferredSize(m_templateMode && !valueSettings ? QSize(1110, 820) : QSize(1110, 745));
    acceptButton()->setText(translated(valueSettings ? "应用" : "应用帧格式"));

    auto *headerRow = new QHBoxLayout;
    auto *subtitleLabel = new LumoraQt::CaptionLabel(this);
    subtitleLabel->setObjectName(QStringLiteral("receiveFrameSubtitle"));
    subtitleLabel->setTextFormat(Qt::PlainText);
    subtitleLabel->setWordWrap(true);
    subtitleLabel->setText(subtitle);
    headerRow->addWidget(subtitleLabel, 1);
    if (QWidget *help = createFieldHelpButton(FieldHelpTopic::ReceiveFraming, this))
        headerRow->addWidget(help);
    viewLayout()->addLayout(headerRow);

    // Created in every mode but shown, and placed in a form row, only for templates. Outside
    // template mode it stays a hidden child of the dialog.
    m_nameEdit = new LumoraQt::LineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("frameTemplateName"));
    m_nameEdit->setText(options.templateName);
    m_nameEdit->setVisible(m_templateMode);

    // Only the page of the incoming parser gets the stored configuration; the other begins empty,
    // so switching modes does not mix the keys of two formats.
    if (format.parser == receive_editor::hexParser)
        m_configs[receive_editor::hexPageIndex] = format.config;
    else
        m_configs[receive_editor::textPageIndex] = format.config;
    m_pages[receive_editor::textPageIndex].mode = receive_editor::lineParser;
    m_pages[receive_editor::hexPageIndex].mode = receive_editor::hexParser;

    m_splitter = new receive_editor::ReceiveEditorSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("receiveEditorPanes"));
    m_splitter->setChildrenCollapsible(false);
    viewLayout()->addWidget(m_splitter, 1);

    // Sample side.
    auto *left = new QWidget(m_splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 12, 0);
    m_previewStack = new QStackedWidget;
    m_textPreview = new ReceivePreview(false, m_previewStack);
    m_hexPreview = new ReceivePreview(true, m_previewStack);
    m_previewStack->addWidget(m_textPreview);
    m_previewStack->addWidget(m_hexPreview);
    leftLayout->addWidget(receive_editor::receiveEditorScrollArea(left, m_previewStack), 1);
    m_hexPreview->showConfiguredFields();
    // The stored sample goes to the preview that matches the stored parser. The other one starts
    // with a sample of its own, since text and HEX samples are not interchangeable.
    m_textPreview->setSample(format.parser == receive_editor::lineParser && !options.sample.isEmpty()
                                 ? options.sample
                                 : QStringLiteral("temperature=25.3,rpm=1500"));
    // The HEX preview gets its configuration first, before a sample is set or generated. No
    // binding is passed yet; refresh() supplies it at the end of the constructor.
    m_hexPreview->setSettings(m_configs[receive_editor::hexPageIndex], std::nullopt, false, false);
    if (format.parser == receive_editor::hexParser && !options.sample.isEmpty())
        m_hexPreview->setSample(options.sample);
    else
        m_hexPreview->generateSample();

    auto *buttons = new QWidget(left);
    // Tight: the buttons hidden in the current view leave no gaps.
    auto *flow = new LumoraQt::FlowLayout(0, 6, 4, buttons, false, true);
    m_addButton = new LumoraQt::PushButton(translated(m_templateMode ? "添加模板字段" : "添加接收字段"), buttons);
    m_addButton->setObjectName(QStringLiteral("addReceiveFrameField"));
    m_editButton = new LumoraQt::PushButton(translated("编辑所选"), buttons);
    m_editButton->setObjectName(QStringLiteral("editReceiveFrameField"));
    m_deleteButton = new LumoraQt::PushButton(translated("删除所选"), buttons);
    m_deleteButton->setObjectName(QStringLiteral("deleteReceiveFrameField"));
    m_useFieldButton = new LumoraQt::PushButton(translated("使用所选字段"), buttons);
    m_useFieldButton->setObjectName(QStringLiteral("applyReceiveField"));
    for (QWidget *button : {m_addButton, m_editButton, m_deleteButton, m_useFieldButton})
        flow->addWidget(button);
    leftLayout->addWidget(buttons);

    m_generateButton = new LumoraQt::TransparentPushButton(translated("生成示例"), m_hexPreview);
    m_generateButton->setObjectName(QStringLiteral("generateReceiveSample"));
    m_hexPreview->addSampleAction(m_generateButton);
    m_useByteButton = new LumoraQt::PushButton(translated("用所选字节作命令字"), m_hexPreview);
    m_useByteButton->setObjectName(QStringLiteral("useSampleMatchByte"));
    m_hexPreview->addSampleAction(m_useByteButton);

    // Settings side.
    auto *right = new QWidget(m_splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_sideStack = new QStackedWidget(right);
    // Without value settings there are no tabs and no value form: m_tabs and m_valueForm stay
    // null, and the code below tests for that.
    if (valueSettings) {
        m_tabs = new LumoraQt::SegmentedWidget(right);
        m_tabs->setObjectName(QStringLiteral("receiveEditorTabs"));
        m_tabs->addItem(receive_editor::bindingTab, translated("当前取值"));
        m_tabs->addItem(receive_editor::formatTab, translated("帧格式"));
        m_tabs->setCurrentItem(receive_editor::bindingTab);
        rightLayout->addWidget(m_tabs, 0, Qt::AlignLeft);
        // A text template has no field list to choose from, so the template wording is kept for
        // HEX templates.
        const bool templateFields = m_templateMode && format.parser == receive_editor::hexParser;
        m_valueForm = new BindingForm(*valueSettings, templateFields, nullptr);
        m_valueArea = receive_editor::receiveEditorScrollArea(m_sideStack, m_valueForm);
        m_sideStack->addWidget(m_valueArea);
    }
    rightLayout->addWidget(m_sideStack, 1);

    auto *formatContent = new QWidget;
    auto *formatLayout = new QVBoxLayout(formatContent);
    formatLayout->setContentsMargins(8, 0, 8, 0);
    auto *modeForm = new QFormLayout;
    modeForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_modeBox = new LumoraQt::ComboBox(formatContent);
    m_modeBox->setObjectName(QStringLiteral("receiveFrameMode"));
    m_modeBox->addItem(translated("文本 / JSON"), QIcon(), receive_editor::lineParser);
    m_modeBox->addItem(QStringLiteral("HEX"), QIcon(), receive_editor::hexParser);
    // A locked mode can still be set by code, which selectValue() near the end of the constructor
    // relies on.
    m_modeBox->setEnabled(!options.lockMode);
    if (m_templateMode) {
        modeForm->addRow(translated("模板名称"), m_nameEdit);
        modeForm->addRow(translated("模板类型"), m_modeBox);
    } else {
        modeForm->addRow(translated("接收解析模式"), m_modeBox);
    }
    formatLayout->addLayout(modeForm);
    m_hint = new LumoraQt::CaptionLabel(
        translated("粘贴示例并点击一个字节，再点「用所选字节作命令字」。字段偏移从帧头后的第 0 字节开始。"),
        formatContent);
    m_hint->setObjectName(QStringLiteral("receiveFrameHint"));
    m_hint->setWordWrap(true);
    formatLayout->addWidget(m_hint);
    formatLayout->addStretch(1);
    m_formatArea = receive_editor::receiveEditorScrollArea(m_sideStack, formatContent);
    m_sideStack->addWidget(m_formatArea);

    m_splitter->setSizes({650, 370});
    m_splitter->setStretchFactor(0, 2);
    m_splitter->setStretchFactor(1, 1);

    m_error = new LumoraQt::CaptionLabel(this);
    m_error->setObjectName(QStringLiteral("receiveFrameError"));
    m_error->setWordWrap(true);
    m_error->setTextColor(QColor(0xC42B1C), QColor(0xFF99A4));
    m_error->hide();
    viewLayout()->addWidget(m_error);

    // buildFramingPage() uses m_modeBox, m_hint and m_useByteButton, and an edited row leads to
    // refresh(), which touches m_error. All of them must exist before this call.
    buildFramingPage(receive_editor::textPageIndex, formatLayout);
    buildFramingPage(receive_editor::hexPageIndex, formatLayout);
    // Runs after both pages are filled, because the shared width is measured from the labels
    // present at this moment.
    receive_editor::alignReceiveEditorLabels(
        {modeForm, m_pages[receive_editor::textPageIndex].form, m_pages[receive_editor::hexPageIndex].form});

    // Connected after the two framing pages, so on a mode change the pages switch their visibility
    // first and refresh() follows.
    connect(m_modeBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { refresh(false); });
    if (m_valueForm) {
        // Edits in the value form locate the binding in the sample again, unlike edits of the
        // frame format, which pass false.
        static_cast<BindingForm *>(m_valueForm)->onChanged([this] { refresh(true); });
        connect(m_tabs, &LumoraQt::Pivot::currentItemChanged, this, [this](const QString &key) {
            m_sideStack->setCurrentWidget(key == receive_editor::bindingTab ? static_cast<QWidget *>(m_valueArea)
                                                                            : m_formatArea);
            refresh(key == receive_editor::bindingTab);
        });
    }
    for (ReceivePreview *preview : {m_textPreview, m_hexPreview}) {
        connect(preview, &ReceivePreview::selectionChanged, this, [this] { updateActions(); });
        connect(preview, &ReceivePreview::sampleEdited, this, [this] { trackSample(); });
    }
    connect(m_generateButton, &QAbstractButton::clicked, this, [this] { generateSample(); });
    connect(m_addButton, &QAbstractButton::clicked, this, [this] { editFieldAt(-1); });
    connect(m_editButton, &QAbstractButton::clicked, this, [this] { editFieldAt(m_hexPreview->selectedHexField()); });
    connect(m_deleteButton, &QAbstractButton::clicked, this, [this] { deleteSelectedField(); });
    connect(m_useFieldButton, &QAbstractButton::clicked, this, [this] { useSelectedField(); });

    // One entry per field, holding its index in the configuration as opened. Adding appends -1 and
    // deleting removes the entry, so three fields 0, 1, 2 become 0, 2, -1 after deleting the
    // second and adding one. Without a confirm callback the list is not kept at all.
    if (m_options.confirm) {
        const qsizetype count =
            m_configs[receive_editor::hexPageIndex].value(QLatin1StringView("fields")).toArray().size();
        for (qsizetype index = 0; index < count; ++index)
            m_fieldOrigins.append(index);
    }
    selectValue(m_modeBox, format.parser);
    // Needed besides the mode signal, whose handler refreshes without locating the binding.
    refresh(true);
    setValidator([this] { return check(); });
}

ReceiveFrameFormatDialog::~ReceiveFrameFormatDialog() = default;

// Creates one page of framing rows bound to m_configs[page]. The helper reads the configuration
// through the first callback, writes it back through the second and hands over each finished
// editor through the third, which files it under its key for later lookups.
void ReceiveFrameFormatDialog::buildFramingPage(int page, QVBoxLayout *content)
{
    FramingPage &framing = m_pages[page];
    framing.widget = new QWidget;
    framing.widget->setObjectName(QStringLiteral("receiveFramingPage_") + framing.mode);
    framing.form = new QFormLayout(framing.widget);
    framing.form->setContentsMargins(0, 0, 0, 0);
    framing.form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    // The callbacks capture the page index and look the configuration up on each call, so they
    // also see a configuration that editFieldAt() or deleteSelectedField() has replaced meanwhile.
    addReceiveFrameFields(
        framing.widget, [this, page] { return m_configs[page]; },
        [this, page](const QJsonObject &config, const QString &) {
            // Stored before the refresh, since refresh() reads m_configs to update the preview and
            // the field names.
            m_configs[page] = config;
            refresh(false);
        },
        [this, page](const QString &key, const QString &label, QWidget *editor, const QString &) {
            FramingPage &target = m_pages[page];
            editor->setObjectName(QStringLiteral("receiveFrame_") + key);
            target.rows.insert(key, editor);
            target.form->addRow(label, editor);
        },
        false, framing.mode);

    if (auto *checksum = qobject_cast<LumoraQt::ComboBox *>(framing.rows.value(QStringLiteral("checksum"))))
        framing.form->addRow(createChecksumRuleHint(checksum, framing.widget));

    connect(m_modeBox, &LumoraQt::ComboBox::currentIndexChanged, framing.widget,
            [this, page] { updateFramingPage(page); });
    // Any choice on the page may decide which other rows apply, so every combo box triggers the
    // visibility update.
    for (QWidget *editor : std::as_const(framing.rows)) {
        if (auto *box = qobject_cast<LumoraQt::ComboBox *>(editor))
            connect(box, &LumoraQt::ComboBox::currentIndexChanged, framing.widget,
                    [this, page] { updateFramingPage(page); });
    }
    auto *matchBytes = qobject_cast<QLineEdit *>(framing.rows.value(QStringLiteral("matchBytes")));
    // The byte button is connected through this row because useSelectedByte() writes into it; a
    // page without the row has nothing to fill.
    if (matchBytes) {
        connect(matchBytes, &QLineEdit::textChanged, framing.widget, [this, page] { updateFramingPage(page); });
        connect(m_useByteButton, &QAbstractButton::clicked, this, [this] { useSelectedByte(); });
    }

    // Inserting at the position of the hint puts the pages above it in the order they are built,
    // text first, then HEX.
    content->insertWidget(content->indexOf(m_hint), framing.widget);
    updateFramingPage(page);
}

// Shows the page only while its mode is selected, then lets updateReceiveFrameFields() decide row
// by row. Keys without an editor on this page are ignored.
void ReceiveFrameFormatDialog::updateFramingPage(int page)
{
    FramingPage &framing = m_pages[page];
    framing.widget->setVisible(mode() == framing.mode);
    updateReceiveFrameFields(LinkParser::Format{framing.mode, m_configs[page]},
                             [&framing](const QString &key, bool visible) {
                                 if (QWidget *editor = framing.rows.value(key))
                                     framing.form->setRowVisible(editor, visible);
                             });
}

QString ReceiveFrameFormatDialog::mode() const
{
    return selectedValue(m_modeBox);
}

// Anything other than the HEX parser counts as the text page, so the result is always a valid
// index.
int ReceiveFrameFormatDialog::modeIndex() const
{
    return mode() == receive_editor::hexParser ? receive_editor::hexPageIndex : receive_editor::textPageIndex;
}

// False as well when the dialog has no tabs, which makes the frame format the shown view in that
// case.
bool ReceiveFrameFormatDialog::valueTabShown() const
{
    return m_tabs && m_tabs->currentItem() == receive_editor::bindingTab;
}

QWidget *ReceiveFrameFormatDialog::framingPage(const QString &pageMode) const
{
    for (const FramingPage &page : m_pages) {
        if (page.mode == pageMode)
            return page.widget;
    }
    return nullptr;
}

// Null for an unknown mode and also for a key that the page has no row for.
QWidget *ReceiveFrameFormatDialog::framingRow(const QString &pageMode, const QString &key) const
{
    for (const FramingPage &page : m_pages) {
        if (page.mode == pageMode)
            return page.rows.value(key);
    }
    return nullptr;
}

// HEX mode uses the HEX preview. In text mode it is used too, but only while the value tab is
// shown with byte extraction selected; returning to the format tab brings the text preview back.
ReceivePreview *ReceiveFrameFormatDialog::currentPreview() const
{
    if (mode() == receive_editor::hexParser)
        return m_hexPreview;
    // A text connection's binding may still pick raw bytes by hand.
    const auto *form = static_cast<const receive_editor::BindingForm *>(m_valueForm);
    if (form && valueTabShown() && selectedValue(form->modeBox) == receive_editor::hexBytesMode)
        return m_hexPreview;
    return m_textPreview;
}

// Brings everything that depends on the configuration, mode, tab or binding up to date. Pass true
// to have the preview locate the bound value, which suits changes to the binding; edits of the
// format pass false.
void ReceiveFrameFormatDialog::refresh(bool locate)
{
    auto *form = static_cast<receive_editor::BindingForm *>(m_valueForm);
    const bool hexMode = mode() == receive_editor::hexParser;
    if (form) {
        QStringList names;
        if (hexMode) {
            // A configuration that does not parse leaves the list empty; the suggestions
            // disappear, but the name typed in the form stays.
            if (const std::optional<HexFrameConfig> config = hexFrameConfig(m_configs[receive_editor::hexPageIndex])) {
                for (const HexField &field : config->fields)
                    names.append(field.name);
            }
        }
        form->setFieldNames(names);
    }

    ReceivePreview *shown = currentPreview();
    m_previewStack->setCurrentWidget(shown);
    const bool valueTab = valueTabShown();
    // True when a text connection's binding picks bytes by hand, where no HEX frame format
    // applies. In HEX mode it is false even with byte extraction selected.
    const bool rawFrame = form && valueTab && selectedValue(form->modeBox) == receive_editor::hexBytesMode && !hexMode;
    const bool strictConversion = m_valueSettings && m_valueSettings->dataPoint;
    std::optional<BindingEntry> binding;
    // Built from the form's live values, not the stored binding, so the preview follows unsaved
    // edits. Without a form the entry stays empty.
    if (form)
        binding = BindingEntry::fromWidget(
            QJsonObject{{QStringLiteral("type"), form->widgetType}, {QStringLiteral("binding"), form->values()}});
    shown->setSettings(shown == m_hexPreview ? m_configs[receive_editor::hexPageIndex]
                                             : m_configs[receive_editor::textPageIndex],
                       binding, strictConversion, rawFrame);
    if (locate)
        shown->locateBinding();

    const bool formatView = !valueTab;
    // These buttons change the HEX field list or the command byte, so they are offered only in HEX
    // mode and outside the value tab.
    for (QWidget *action : {static_cast<QWidget *>(m_addButton), static_cast<QWidget *>(m_editButton),
                            static_cast<QWidget *>(m_deleteButton), static_cast<QWidget *>(m_useByteButton)})
        action->setVisible(hexMode && formatView);
    m_useFieldButton->setVisible(valueTab);
    m_generateButton->setVisible(shown == m_hexPreview);
    m_hint->setVisible(hexMode);
    // Any change makes an earlier refusal outdated; check() shows the line again if the problem
    // remains.
    m_error->hide();
    // Last, because the enabled states depend on the preview chosen above and on its selection
    // under the new settings.
    updateActions();
}

// Separate from refresh() so that a mere change of selection updates the buttons without passing
// the settings to the preview again.
void ReceiveFrameFormatDialog::updateActions()
{
    const bool fieldSelected = mode() == receive_editor::hexParser && m_hexPreview->selectedHexField() >= 0;
    m_editButton->setEnabled(fieldSelected);
    m_deleteButton->setEnabled(fieldSelected);
    m_useFieldButton->setEnabled(currentPreview()->selectedField().has_value());
    m_useByteButton->setEnabled(!m_hexPreview->selectedSampleByte().isEmpty());
}

// Keeps the sample that edit() returns when a value form exists. A sample typed on the value tab
// is left out, so the last one from the format view, or the one the dialog opened with, is
// returned.
void ReceiveFrameFormatDialog::trackSample()
{
    // Samples typed while choosing the value belong to that view, not to the format.
    if (!valueTabShown())
        m_trackedSample = currentPreview()->savedSample();
}

void ReceiveFrameFormatDialog::generateSample()
{
    m_hexPreview->generateSample();
    trackSample();
}

// Turns the picked byte into a match condition: byte A5 at index 2 sets "matchOffset" to 2 and
// "matchBytes" to "A5". It writes through the row editors, not m_configs, so that the controls
// show the new values.
void ReceiveFrameFormatDialog::useSelectedByte()
{
    // Both read before either row changes: each change decodes the sample again, which drops the pick.
    const QByteArray byte = m_hexPreview->selectedSampleByte();
    const int index = m_hexPreview->selectedSampleByteIndex();
    if (byte.isEmpty() || index < 0)
        return;
    auto *offset =
        qobject_cast<QSpinBox *>(m_pages[receive_editor::hexPageIndex].rows.value(QStringLiteral("matchOffset")));
    auto *bytes =
        qobject_cast<QLineEdit *>(m_pages[receive_editor::hexPageIndex].rows.value(QStringLiteral("matchBytes")));
    if (offset)
        offset->setValue(index);
    if (bytes)
        bytes->setText(toHexString(byte).toUpper());
}

// Takes the field selected in the current preview; the flag paired with its name says whether it
// is a JSON path. useField() does not notify, hence the explicit refresh, which also locates the
// new binding.
void ReceiveFrameFormatDialog::useSelectedField()
{
    auto *form = static_cast<receive_editor::BindingForm *>(m_valueForm);
    const std::optional<std::pair<QString, bool>> field = currentPreview()->selectedField();
    if (!form || !field)
        return;
    form->useField(field->first, field->second);
    refresh(true);
}

// A negative index adds a field and any other edits the one at that place. The edit button passes
// the preview's selection, which is negative when nothing is selected; updateActions() disables
// the button then, so it does not turn into an add.
void ReceiveFrameFormatDialog::editFieldAt(int index)
{
    QJsonObject &config = m_configs[receive_editor::hexPageIndex];
    const QJsonArray fields = config.value(QLatin1StringView("fields")).toArray();
    // The preview's selection could point past the list; -1 passes this test and takes the add
    // path.
    if (index >= fields.size())
        return;
    const QJsonArray entry =
        index < 0 ? proposedReceiveField(config, m_hexPreview->selectedSampleByteIndex()) : fields.at(index).toArray();
    // Held weakly: the editor may go while the field dialog waits.
    QPointer<ReceiveFrameFormatDialog> self(this);
    const std::optional<QJsonObject> accepted = editField(config, entry, index, m_templateMode, this);
    // Checked before anything else because config refers to a member of this object and is as
    // invalid as the object itself once the dialog is gone.
    if (!self || !accepted)
        return;
    // Appended only after acceptance, so a cancelled dialog leaves the origins in step with the
    // field list.
    if (index < 0 && m_options.confirm)
        m_fieldOrigins.append(-1);
    // The new name is read from the accepted configuration at the same index. If speed became rpm
    // there, a binding to speed moves along, and since the text now differs from its baseline,
    // changes() reports it.
    if (index >= 0 && m_valueForm) {
        const QString renamed =
            accepted->value(QLatin1StringView("fields")).toArray().at(index).toArray().at(0).toString();
        static_cast<receive_editor::BindingForm *>(m_valueForm)->followFieldRename(entry.at(0).toString(), renamed);
    }
    m_configs[receive_editor::hexPageIndex] = *accepted;
    refresh(false);
    // Comes after refresh(), when the preview already has the new list. The fields copy still has
    // the old size, so with three fields before, the added one is selected at index 3.
    m_hexPreview->selectHexField(index < 0 ? int(fields.size()) : index);
}

// Removes the field together with everything that refers to it by name: its default value and its
// entry among the required fields. A leftover would name a field that no longer exists.
void ReceiveFrameFormatDialog::deleteSelectedField()
{
    QJsonObject &config = m_configs[receive_editor::hexPageIndex];
    QJsonArray fields = config.value(QLatin1StringView("fields")).toArray();
    const int index = m_hexPreview->selectedHexField();
    if (index < 0 || index >= fields.size())
        return;
    const QString name = fields.at(index).toArray().at(0).toString();
    QJsonObject defaults = config.value(QLatin1StringView("sendDefaults")).toObject();
    defaults.remove(name);
    // The rules are changed in copies and written back below, after the field itself is removed
    // from the list.
    QStringList required = FrameTemplates::requiredFields(config);
    required.removeAll(name);
    // Keeps the origins aligned with the fields; the same index is removed from both.
    if (m_options.confirm && index < m_fieldOrigins.size())
        m_fieldOrigins.removeAt(index);
    fields.removeAt(index);
    config.insert(QLatin1StringView("fields"), fields);
    // Empty rules are dropped instead of stored as empty containers, so a format without send
    // rules carries no such keys.
    if (defaults.isEmpty())
        config.remove(QLatin1StringView("sendDefaults"));
    else
        config.insert(QLatin1StringView("sendDefaults"), defaults);
    if (required.isEmpty())
        config.remove(QLatin1StringView("sendRequiredFields"));
    else
        config.insert(QLatin1StringView("sendRequiredFields"), QJsonArray::fromStringList(required));
    refresh(false);
}

// Runs the tests in order and stops at the first problem, which is shown in the error line. Only
// the page of the selected mode is judged; what was entered on the other one cannot block
// acceptance.
bool ReceiveFrameFormatDialog::check()
{
    const LinkParser::Format format{mode(), m_configs[modeIndex()]};
    QString problem;
    if (m_templateMode) {
        const QString name = m_nameEdit->text().trimmed();
        // The trimmed name is compared, which is also the form edit() returns, so " A " collides
        // with an existing "A".
        if (name.isEmpty() || m_options.otherNames.contains(name))
            problem = translated("帧格式模板的名称不能为空或重复");
    }
    if (problem.isEmpty()) {
        QString error;
        // The parser is built just to learn whether the configuration is accepted; the object is
        // discarded and its error text becomes the message.
        if (!createParser(format.parser, format.config, &error))
            problem = error;
    }
    if (problem.isEmpty() && m_templateMode)
        problem = FrameTemplates::sendFieldRulesProblem(format);
    // Header and tail are tested only if the byte mode is selected and the user changed something
    // in the form. An untouched binding with odd stored text does not keep the user from applying
    // a frame format edit.
    if (const auto *form = static_cast<const receive_editor::BindingForm *>(m_valueForm);
        problem.isEmpty() && form && selectedValue(form->modeBox) == receive_editor::hexBytesMode
        && !form->changes().isEmpty()) {
        if (!parseHex(form->headerEdit->text()) || !parseHex(form->tailEdit->text()))
            problem = translated("手动取值的帧头或帧尾不是有效的 HEX");
    }
    if (problem.isEmpty() && m_options.validate)
        problem = m_options.validate(format);
    m_error->setText(problem);
    m_error->setVisible(!problem.isEmpty());
    if (!problem.isEmpty())
        return false;
    // Asked last, once no problem is left, so the user is not asked to confirm a format that would
    // be refused anyway. A declined confirmation keeps the dialog open without an error text.
    return !m_options.confirm || m_options.confirm(format, m_fieldOrigins, this);
}

// Collects the outcome from the controls as they stand: the format of the selected mode, the
// changed binding values when there is a form, and the trimmed name for a template.
ReceiveFrameEdit ReceiveFrameFormatDialog::edit() const
{
    ReceiveFrameEdit result;
    result.format = LinkParser::Format{mode(), m_configs[modeIndex()]};
    if (m_valueForm) {
        result.valueChanges = static_cast<const receive_editor::BindingForm *>(m_valueForm)->changes();
        // The preview on screen may hold a sample typed for the value tab, so the tracked one is
        // returned instead.
        result.sample = m_trackedSample;
    } else {
        result.sample = currentPreview()->savedSample();
    }
    if (m_templateMode)
        result.templateName = m_nameEdit->text().trimmed();
    return result;
}

// Hands edit() to askDialog() as the way to read the result; it reads live controls, so it needs
// the dialog to still exist when it is called.
std::optional<ReceiveFrameEdit> editReceiveFrameFormat(LinkParser::Format format, const QString &subtitle,
                                                       const std::optional<ReceiveValueSettings> &valueSettings,
                                                       QWidget *parent, const FrameEditorOptions &options)
{
    return askDialog(new ReceiveFrameFormatDialog(format, subtitle, valueSettings, options, parent), &ReceiveFrameFormatDialog::edit);
}

} // namespace tmsl
