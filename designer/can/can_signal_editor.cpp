/*
 * Builds the form that describes where a CAN signal sits in a frame and how its bits become a
 * value, and runs that form in a modal dialog. The constructor fills the controls from a JSON
 * binding. Edits to the layout, scaling or sample fields then lead to refreshBits, which reads the
 * controls back through readBinding and redraws the bit map and sample status. That path tolerates
 * half-typed input, while values() is the strict reading that stops at the first problem.
 * editCanBitBinding calls values() as the dialog's validator and then asks channelBitFieldProblem
 * whether the field fits the channel's frames. Preview, acceptance and channel check all parse the
 * binding with canBitField, so they share one idea of a valid field.
 */
#include "designer/can/can_signal_editor.h"

#include "core/can/can_signal_set.h"
#include "core/can/isotp.h"
#include "core/logic/can_binding.h"
#include "core/text/display_string.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/can/can_signal_editor_p.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "widgets/bit_map_view.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tmsl {

namespace {

QString canFormKey(const char *key)
{
    return QString::fromLatin1(key);
}

// Gives the shortest text that reads back as the same double, so 0.1 shows as "0.1" and reopening
// a binding doesn't change it. The text uses a decimal point whatever the system locale, which is
// what readNumber expects.
QString canFormNumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A binding value as the text an edit shows: texts as they are, numbers in their shortest form.
QString canFormValueText(const QJsonValue &value)
{
    if (value.isDouble())
        return canFormNumberText(value.toDouble());
    // A missing key, null or bool gives an empty text here, so the edit shows its placeholder.
    return value.toString();
}

// Accepts a JSON number or a decimal text, so both 16 and " 16 " give 16. Anything else, such as
// "0x10" or a missing key, gives the fallback.
int canFormInteger(const QJsonValue &value, int fallback)
{
    // toInt returns the fallback for a number with a fraction, so 8.5 isn't cut to 8.
    if (value.isDouble())
        return value.toInt(fallback);
    if (value.isString()) {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        return ok ? number : fallback;
    }
    return fallback;
}

double canFormNumber(const QJsonValue &value, double fallback)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(number) ? number : fallback;
    }
    return fallback;
}

// A labelled row whose label names the control for assistive tools too.
void addCanFormRow(QFormLayout *form, const QString &text, QWidget *control)
{
    // The label takes the control's parent, so the control must already have been created with
    // one.
    auto *label = new LumoraQt::BodyLabel(text, control->parentWidget());
    label->setBuddy(control);
    control->setAccessibleName(text);
    form->addRow(label, control);
}

LumoraQt::LineEdit *makeCanFormEdit(QWidget *parent, const QString &text, const QString &placeholder = QString())
{
    auto *edit = new LumoraQt::LineEdit(parent);
    edit->setText(text);
    if (!placeholder.isEmpty())
        edit->setPlaceholderText(placeholder);
    return edit;
}

QFormLayout *makeCanFormColumn()
{
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setVerticalSpacing(8);
    return form;
}

} // namespace

BitMapView *makeCanBitMap(QWidget *parent)
{
    auto *view = new BitMapView(parent);
    view->setObjectName(QStringLiteral("canSignalBits"));
    view->setAccessibleName(translated("CAN 报文位图"));
    return view;
}

// A non-null definition selects inline mode: name, unit, minimum and maximum edits are created and
// the prefix edit is not. Otherwise only the prefix edit exists. Later methods test m_nameEdit and
// m_prefixEdit for null to tell the modes apart. The definition is read only during construction,
// but the signal set pointer is kept and must outlive the form.
CanSignalForm::CanSignalForm(const QJsonObject &binding, QWidget *parent, const CanSignalSet *signals, bool fd,
                             const CanSignalDef *definition)
    : QWidget(parent)
    , m_signals(signals)
    , m_fd(fd)
{
    const bool inlineMode = definition != nullptr;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(18);
    QFormLayout *left = makeCanFormColumn();
    QFormLayout *right = makeCanFormColumn();
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    layout->addLayout(columns);

    m_idEdit = makeCanFormEdit(this, canFormValueText(binding.value(canFormKey("canId"))), translated("如 18FF50E5"));
    m_idEdit->setObjectName(QStringLiteral("canSignalFrameId"));
    addCanFormRow(left, translated("报文 ID"), m_idEdit);
    if (inlineMode) {
        m_nameEdit = makeCanFormEdit(this, definition->name, QStringLiteral("ready"));
        m_nameEdit->setObjectName(QStringLiteral("canInlineName"));
        addCanFormRow(left, translated("信号名称"), m_nameEdit);
    } else {
        m_prefixEdit = makeCanFormEdit(this, canFormValueText(binding.value(canFormKey("canPrefix"))),
                                       translated("可选，如 62 F1 90（同 ID 多 DID 区分）"));
        m_prefixEdit->setObjectName(QStringLiteral("canSignalPrefix"));
        addCanFormRow(left, translated("匹配前缀(HEX)"), m_prefixEdit);
    }

    m_startBox = new LumoraQt::SpinBox(this);
    m_startBox->setObjectName(QStringLiteral("canSignalStartBit"));
    // Bits count from zero, so 32767 is the last bit of a 4096-byte frame (4096 * 8 - 1), the
    // largest size m_byteCountBox offers.
    m_startBox->setRange(0, 32767);
    m_startBox->setValue(canFormInteger(binding.value(canFormKey("canStartBit")), 0));
    addCanFormRow(left, translated("起始位"), m_startBox);
    m_lengthBox = new LumoraQt::SpinBox(this);
    m_lengthBox->setObjectName(QStringLiteral("canSignalBitLength"));
    // The widest range is set before the value because a spin box clamps what it is given.
    // adjustToValueType narrows the range at the end of the constructor, once the value type is
    // known.
    m_lengthBox->setRange(1, 2040);
    m_lengthBox->setValue(canFormInteger(binding.value(canFormKey("canBitLength")), 8));
    addCanFormRow(left, translated("位长度"), m_lengthBox);

    m_byteOrderBox = new LumoraQt::ComboBox(this);
    m_byteOrderBox->setObjectName(QStringLiteral("canSignalByteOrder"));
    QStringList orders{QStringLiteral("Intel"), QStringLiteral("Motorola MSB")};
    if (!inlineMode)
        orders.append(QStringLiteral("Motorola LSB"));
    // The word is stored as item data as well as text, because readBinding writes the data into
    // the binding and the lookup below searches it.
    for (const QString &order : std::as_const(orders))
        m_byteOrderBox->addItem(order, QIcon(), order);
    const QString order = binding.value(canFormKey("canByteOrder")).toString(QStringLiteral("Intel"));
    // A word that isn't in the list gives -1, which max turns into index 0, Intel. In inline mode
    // this includes "Motorola LSB", as that item wasn't added.
    m_byteOrderBox->setCurrentIndex(std::max(0, m_byteOrderBox->findData(order)));
    addCanFormRow(inlineMode ? left : right, translated("字节序"), m_byteOrderBox);

    m_valueTypeBox = new LumoraQt::ComboBox(this);
    m_valueTypeBox->setObjectName(QStringLiteral("canSignalValueType"));
    // The two integer types carry no item data and are told apart by position: 0 is unsigned, 1 is
    // signed. readBinding and the fallback below depend on these positions, so new types belong
    // after them.
    m_valueTypeBox->addItem(translated("无符号"));
    m_valueTypeBox->addItem(translated("有符号"));
    for (const char *word : {"ASCII", "float", "double"})
        m_valueTypeBox->addItem(QString::fromLatin1(word), QIcon(), QString::fromLatin1(word));
    const QString valueType = binding.value(canFormKey("canValueType")).toString();
    // A named type wins over canSigned, so "float" selects index 3. With an empty or unknown word
    // canSigned decides, and {"canSigned": true} selects index 1.
    int typeIndex = valueType.isEmpty() ? -1 : m_valueTypeBox->findData(valueType);
    if (typeIndex < 0)
        typeIndex = binding.value(canFormKey("canSigned")).toBool() ? 1 : 0;
    m_valueTypeBox->setCurrentIndex(typeIndex);
    addCanFormRow(inlineMode ? left : right, translated("数据类型"), m_valueTypeBox);

    // A missing or unreadable factor becomes 1 and an offset becomes 0, which leaves the raw value
    // unscaled.
    m_factorEdit = makeCanFormEdit(this, canFormNumberText(canFormNumber(binding.value(canFormKey("canFactor")), 1)));
    addCanFormRow(right, translated("比例"), m_factorEdit);
    m_offsetEdit = makeCanFormEdit(this, canFormNumberText(canFormNumber(binding.value(canFormKey("canOffset")), 0)));
    addCanFormRow(right, translated("偏移"), m_offsetEdit);
    if (inlineMode) {
        m_unitEdit = makeCanFormEdit(this, definition->unit);
        addCanFormRow(right, translated("单位"), m_unitEdit);
        m_minimumEdit = makeCanFormEdit(this, canFormNumberText(definition->minimum));
        addCanFormRow(right, translated("最小值"), m_minimumEdit);
        m_maximumEdit = makeCanFormEdit(this, canFormNumberText(definition->maximum));
        addCanFormRow(right, translated("最大值"), m_maximumEdit);
    }

    m_byteCountBox = new LumoraQt::ComboBox(this);
    m_byteCountBox->setObjectName(QStringLiteral("canBitMapLength"));
    // The automatic entry carries 0, which refreshBits takes as no fixed size.
    m_byteCountBox->addItem(translated("自动"), QIcon(), 0);
    for (int count : {8, 12, 16, 20, 24, 32, 48, 64, 128, 256, 512, 1024, 1785, 2048, 4096})
        m_byteCountBox->addItem(QString::number(count), QIcon(), count);
    m_byteCountLabel = new LumoraQt::BodyLabel(translated("位图字节数"), this);
    m_byteCountLabel->setBuddy(m_byteCountBox);
    m_byteCountBox->setAccessibleName(m_byteCountLabel->text());
    (inlineMode ? right : left)->addRow(m_byteCountLabel, m_byteCountBox);

    auto *sampleForm = new QFormLayout;
    m_sampleEdit = makeCanFormEdit(this, QString(), translated("HEX 数据或带 ID 的报文，如 01 20 或 201#0120"));
    m_sampleEdit->setObjectName(QStringLiteral("canSignalSample"));
    m_sampleEdit->setClearButtonEnabled(true);
    addCanFormRow(sampleForm, translated("样例报文"), m_sampleEdit);
    layout->addLayout(sampleForm);
    m_sampleStatus = new LumoraQt::CaptionLabel(this);
    m_sampleStatus->setObjectName(QStringLiteral("canSignalSampleStatus"));
    m_sampleStatus->setWordWrap(true);
    layout->addWidget(m_sampleStatus);
    layout->addWidget(new LumoraQt::CaptionLabel(translated("点击位图设置起始位"), this));
    m_bitMap = makeCanBitMap(this);
    layout->addWidget(m_bitMap, 1);
    m_errorLabel = new LumoraQt::CaptionLabel(this);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);

    // Connected only after all controls exist and are filled. refreshBits reads most of them and
    // writes to the bit map and both status labels, so a signal during setup would reach widgets
    // not yet created. The prefix edit is null in inline mode, hence the check.
    for (QLineEdit *edit : {static_cast<QLineEdit *>(m_idEdit), static_cast<QLineEdit *>(m_factorEdit),
                            static_cast<QLineEdit *>(m_offsetEdit), static_cast<QLineEdit *>(m_sampleEdit),
                            static_cast<QLineEdit *>(m_prefixEdit)})
        if (edit)
            connect(edit, &QLineEdit::textChanged, this, [this] { refreshBits(); });
    for (QSpinBox *box : {static_cast<QSpinBox *>(m_startBox), static_cast<QSpinBox *>(m_lengthBox)})
        connect(box, &QSpinBox::valueChanged, this, [this] { refreshBits(); });
    connect(m_byteOrderBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { refreshBits(); });
    connect(m_byteCountBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { refreshBits(); });
    connect(m_valueTypeBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { adjustToValueType(); });
    // The clicked bit goes through the start box, whose change signal then refreshes the map, so
    // the box stays the single source of the start bit.
    connect(m_bitMap, &BitMapView::bitClicked, this, [this](int bit) { m_startBox->setValue(bit); });
    connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::effectiveThemeChanged, this,
            [this] { refreshBits(); });

    // The type was selected before its signal was connected, so this call applies the length
    // limits for the first time and does the first refresh.
    adjustToValueType();
    (m_nameEdit ? m_nameEdit : m_idEdit)->setFocus(Qt::OtherFocusReason);
}

// Returns "ASCII", "float" or "double", or an empty string for both integer types. Callers that
// need the sign must look at the current index.
QString CanSignalForm::valueTypeWord() const
{
    return m_valueTypeBox->currentData().toString();
}

// Fits the length range and the scaling edits to the selected type, then refreshes once. The
// length is clamped, not restored: choosing float turns 12 into 32, and going back to unsigned
// leaves 32.
void CanSignalForm::adjustToValueType()
{
    {
        // setRange can change the value and emit valueChanged, which would run refreshBits before
        // the other settings are in place. The inner scope releases the blocker before the one
        // refresh below.
        const QSignalBlocker blocker(m_lengthBox);
        const QString type = valueTypeWord();
        int minimum = 1;
        int maximum = 64;
        int step = 1;
        if (type == QLatin1String("ASCII")) {
            minimum = 8;
            maximum = 2040;
            // Text goes in whole bytes, so the arrows move by 8 bits, from 1 byte up to 255 bytes
            // (2040 bits). The step affects stepping only and doesn't round a typed length.
            step = 8;
        } else if (type == QLatin1String("float")) {
            minimum = maximum = 32;
        } else if (type == QLatin1String("double")) {
            minimum = maximum = 64;
        }
        m_lengthBox->setRange(minimum, maximum);
        m_lengthBox->setSingleStep(step);
        // Scaling has no meaning for text. The disabled edits keep their contents, but readBinding
        // ignores them for ASCII.
        const bool scaled = type != QLatin1String("ASCII");
        m_factorEdit->setEnabled(scaled);
        m_offsetEdit->setEnabled(scaled);
    }
    refreshBits();
}

// Writes to value only on success, so a caller's preset value survives a failure. Parsing ignores
// the locale: "0.5" is accepted and "0,5" is refused.
bool CanSignalForm::readNumber(const QLineEdit *edit, double &value)
{
    bool ok = false;
    const double number = edit->text().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

// An empty message hides the label, which is how refreshBits clears an earlier error.
void CanSignalForm::fail(const QString &message)
{
    m_errorLabel->setText(message);
    m_errorLabel->setVisible(!message.isEmpty());
}

// Collects the controls into a new binding. Only the factor and offset can make it fail; the ID,
// the prefix and the bit layout are passed on unchecked for the callers to parse. The error
// pointer may be null.
std::optional<QJsonObject> CanSignalForm::readBinding(QString *error) const
{
    const QString type = valueTypeWord();
    double factor = 1;
    double offset = 0;
    // For ASCII the edits aren't read at all, so unreadable text left in a disabled edit can't
    // block the form, and 1 and 0 are stored.
    if (type != QLatin1String("ASCII") && (!readNumber(m_factorEdit, factor) || !readNumber(m_offsetEdit, offset))) {
        if (error)
            *error = translated("比例和偏移须为有效数字");
        return std::nullopt;
    }
    // canValueType is empty for both integer types, so canSigned is what separates them on reading
    // back. It is true only for index 1, so float and double store false.
    QJsonObject binding{
        {canFormKey("canId"), m_idEdit->text().trimmed()},
        {canFormKey("canStartBit"), m_startBox->value()},
        {canFormKey("canBitLength"), m_lengthBox->value()},
        {canFormKey("canByteOrder"), m_byteOrderBox->currentData().toString()},
        {canFormKey("canSigned"), m_valueTypeBox->currentIndex() == 1},
        {canFormKey("canValueType"), type},
        {canFormKey("canFactor"), factor},
        {canFormKey("canOffset"), offset},
    };
    if (m_prefixEdit)
        binding.insert(canFormKey("canPrefix"), m_prefixEdit->text().trimmed());
    return binding;
}

// Checks the ID, the scaling, the bit field and then the inline fields, showing the first failure
// in the form and returning nothing. Without a name edit the result is complete after the bit
// field check.
std::optional<CanSignalForm::Values> CanSignalForm::values()
{
    QString error;
    const std::optional<CanId> identifier = Can::parseId(m_idEdit->text(), &error);
    if (!identifier) {
        fail(error);
        return std::nullopt;
    }
    const std::optional<QJsonObject> binding = readBinding(&error);
    if (!binding) {
        fail(error);
        return std::nullopt;
    }
    std::optional<CanSignalDef> signal = canBitField(*binding, &error);
    if (!signal) {
        fail(error);
        return std::nullopt;
    }
    if (!m_nameEdit)
        return Values{*binding, *identifier, *signal};

    // ASCII only: "ready_1" passes, while "1ready" or a name with accented letters is refused.
    static const QRegularExpression identifierRule(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    signal->name = m_nameEdit->text().trimmed();
    if (!identifierRule.match(signal->name).hasMatch()) {
        fail(translated("信号名称须以字母或下划线开头，只能包含字母、数字和下划线"));
        return std::nullopt;
    }
    signal->unit = m_unitEdit->text();
    // readNumber writes straight into the signal, which is harmless on failure because the signal
    // is then dropped.
    if (!readNumber(m_minimumEdit, signal->minimum) || !readNumber(m_maximumEdit, signal->maximum)) {
        fail(translated("比例、偏移和范围须为有效数字"));
        return std::nullopt;
    }
    if (m_signals) {
        const auto target = m_signals->target(Can::idText(identifier->value, identifier->extended));
        // Only a target with a name counts as a database message and limits the signal here. A
        // nameless target is let through.
        if (target && !target->name.isEmpty() && !signal->fits(target->length)) {
            fail(translated("信号超出 DBC 报文的 %1 字节").arg(target->length));
            return std::nullopt;
        }
    }
    return Values{*binding, *identifier, *signal};
}

// Recomputes the error, the sample status, the byte count chooser and the bit map from the current
// controls. Nothing is cached between calls, so any signal may trigger it in any order once
// construction is done.
void CanSignalForm::refreshBits()
{
    QString error;
    std::optional<CanSignalDef> signal;
    // If the scaling can't be read or the field is invalid, signal stays empty and the error is
    // shown, but the steps below go on and the map is still drawn.
    if (const std::optional<QJsonObject> binding = readBinding(&error))
        signal = canBitField(*binding, &error);
    fail(signal ? QString() : error);

    const QString sampleText = m_sampleEdit->text().trimmed();
    // An empty edit keeps the default sample and isn't parsed, so a form without a sample shows no
    // parse error.
    Can::FrameSample sample;
    if (!sampleText.isEmpty())
        sample = Can::parseFrameSample(sampleText);
    const std::optional<CanId> identifier = Can::parseId(m_idEdit->text());

    // The status takes the first problem found: a parse error, then a foreign ID. Only if both are
    // absent is the prefix checked and the value decoded.
    QString status = sample.error;
    if (sample.id && sample.error.isEmpty()) {
        const QString sampleId = Can::idText(sample.id->value, sample.id->extended);
        // The identifier above was parsed while the edit was still blank. Without the return
        // below, that stale result would be reported as a mismatch, overwriting what the nested
        // refresh has just shown.
        if (m_idEdit->text().trimmed().isEmpty()) {
            // The edit's own change refreshes again with the filled identifier.
            m_idEdit->setText(sampleId);
            return;
        }
        // Compares parsed IDs, not their text. A current ID that can't be parsed counts as a
        // mismatch too.
        if (!identifier || !(*identifier == *sample.id))
            status = translated("样例 ID %1 与当前报文不匹配").arg(sampleId);
    }
    // Fixed before the prefix check and decoding write to status. A sample with the wrong prefix
    // or too few bytes therefore still has its bytes drawn on the map.
    const bool usable = !sampleText.isEmpty() && status.isEmpty();
    if (usable && signal) {
        const std::optional<QByteArray> prefix = canBindingPrefix(readBinding(nullptr).value_or(QJsonObject()));
        // With the prefix 62 F1 90 the sample must begin with those three bytes. An empty or
        // unreadable prefix skips the comparison and the value is decoded.
        if (prefix && !prefix->isEmpty() && !sample.data.startsWith(*prefix)) {
            status = translated("样例报文与匹配前缀不符");
        } else {
            // An invalid QVariant means the sample doesn't hold enough bytes for the field.
            const QVariant value = signal->decode(sample.data);
            status = value.isValid() ? translated("解析值 %1").arg(displayString(value)) : translated("样例过短");
        }
    }
    m_sampleStatus->setText(status);
    m_sampleStatus->setVisible(!status.isEmpty());

    std::optional<CanSignalSet::Target> target;
    if (m_signals && identifier)
        target = m_signals->target(Can::idText(identifier->value, identifier->extended));
    const bool dbcMessage = target && !target->name.isEmpty();
    const int needed = signal ? signal->bytesNeeded() : 0;
    // A named database message has its own length, so there is nothing to choose. Otherwise the
    // chooser appears once the frame may exceed 8 bytes: an FD channel, a field needing more, an
    // FD sample or an FD target.
    const bool chooser = !dbcMessage && (m_fd || needed > 8 || (sample.error.isEmpty() && sample.fd) || (target && target->fd));
    m_byteCountBox->setVisible(chooser);
    m_byteCountLabel->setVisible(chooser);
    int base = target ? target->length : 8;
    // Tests chooser again so that a size picked earlier has no effect while the box is hidden.
    if (chooser && m_byteCountBox->currentData().toInt() > 0)
        base = m_byteCountBox->currentData().toInt();
    // The chosen size is a minimum. A field needing 10 bytes with base 8 gives 10, and a usable
    // 12-byte sample raises that to 12.
    int frameSize = std::max(needed, base);
    if (usable)
        frameSize = std::max(frameSize, int(sample.data.size()));
    // Both pointers refer to locals and are valid only during this call. Null means no usable
    // sample or no valid field; the start bit is passed separately so it is still known in the
    // second case.
    m_bitMap->setCanSignal(frameSize, usable ? &sample.data : nullptr, signal ? &*signal : nullptr,
                           m_startBox->value());
}

// Returns a message if the field can't fit what the channel delivers for this ID, else an empty
// string. Empty also covers cases it can't judge: no channel, an unreadable ID or an invalid
// field. Callers must check the last two themselves, as editCanBitBinding does through values().
QString channelBitFieldProblem(const QJsonObject &binding, const CanSignalSource &source, const CanSignalSet *signals)
{
    if (source.channel.isEmpty())
        return QString();
    const std::optional<CanId> identifier = Can::parseId(binding.value(canFormKey("canId")).toString());
    if (!identifier)
        return QString();
    const std::optional<CanSignalDef> field = canBitField(binding);
    if (!field)
        return QString();
    const QString transport = source.properties.value(canFormKey("canTransport")).toString();
    const bool fd = source.properties.value(canFormKey("canFd")).toBool(false);
    std::optional<CanSignalSet::Target> target;
    if (signals)
        target = signals->target(Can::idText(identifier->value, identifier->extended));
    const bool named = target && !target->name.isEmpty();
    // Caps a transport limit at the length of a named message: 16384 with a named 20-byte message
    // gives 20. The target is touched only if named is true, which implies it exists.
    const auto lowered = [&](int limit) { return named ? std::min(limit, target->length) : limit; };

    // A single frame carries up to 8 bytes on classic CAN and 64 on CAN FD. frameCheck stays true
    // while the field must fit such a frame, and is cleared when a transport protocol assembles
    // longer messages.
    int limit = fd ? 64 : 8;
    bool frameCheck = true;
    if (transport == QLatin1String("ISO-TP")) {
        const QJsonValue pairs = source.properties.value(canFormKey("canIsoTpPairs"));
        // The default pairs apply only if the property isn't a string, such as when it is missing.
        const QString rulesText = pairs.isString() ? pairs.toString() : QString(IsoTp::DefaultPairs);
        const std::optional<IsoTp::Rules> rules = IsoTp::Rules::parse(rulesText);
        // Only IDs covered by the pairs are treated as ISO-TP. Other IDs on the channel, or rules
        // that don't parse, keep the single-frame limit.
        if (rules && rules->managesFrame(*identifier)) {
            limit = lowered(16384);
            frameCheck = false;
        }
    } else if ((transport == QLatin1String("J1939") || transport == QLatin1String("GB/T 27930"))
               && identifier->extended) {
        // Reached only for extended IDs; a standard ID on these transports is checked as an
        // ordinary frame.
        limit = lowered(1785);
        frameCheck = false;
    }
    if (frameCheck && named) {
        // Comes before the size check, because an FD message on a classic channel would otherwise
        // be reported as a field that is too long, hiding the setting that has to change.
        if (target->fd && !fd)
            return translated("报文 %1 是 CAN FD 报文，请在 CAN 卡片上勾选 CAN FD 后重新连接").arg(target->name);
        limit = std::min(limit, target->length);
    }
    if (field->bytesNeeded() > limit)
        return translated("%1 的信号位域超出 %2 字节的报文范围").arg(source.label).arg(limit);
    return QString();
}

// Returns the edited binding, or nothing if the user cancels or the dialog is destroyed while
// open. The result holds only the keys readBinding writes; other keys of the given binding aren't
// carried over, so a caller that needs them must merge.
std::optional<QJsonObject> editCanBitBinding(const Project *project, const QJsonObject &binding,
                                             const CanSignalSource &source, QWidget *parent)
{
    const CanDatabasePtr database =
        designerCanDatabase(project, source.properties.value(canFormKey("dbcFile")).toString());
    std::optional<CanSignalSet> signals =
        CanSignalSet::build(database, source.properties.value(canFormKey("canSignals")).toString());
    // If the channel's own signal text can't be used, the set is built from the database alone, so
    // message lengths can still be looked up.
    if (!signals)
        signals = CanSignalSet::build(database, QString());
    // Points into the local optional, and the form keeps the pointer. The set must stay in place
    // until the dialog is deleted at the end.
    const CanSignalSet *signalSet = signals ? &*signals : nullptr;

    // Held weakly: whoever owns the parent window may delete it while exec waits.
    QPointer<AppDialog> dialog = new AppDialog(translated("编辑 CAN 位域"), parent);
    dialog->setObjectName(QStringLiteral("canBitBindingDialog"));
    dialog->setPreferredSize(QSize(800, 650));
    // Empty properties mean the channel's settings aren't known, so the form is treated as FD and
    // offers the byte count chooser.
    const bool fd = source.properties.isEmpty() || source.properties.value(canFormKey("canFd")).toBool(false);
    auto *form = new CanSignalForm(binding, dialog->widget(), signalSet, fd);
    dialog->viewLayout()->addWidget(form, 1);
    // Channel problems get their own label, because refreshBits rewrites the form's error label on
    // each refresh.
    auto *problemLabel = new LumoraQt::CaptionLabel(dialog->widget());
    problemLabel->setObjectName(QStringLiteral("canBitBindingProblem"));
    problemLabel->setWordWrap(true);
    problemLabel->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    problemLabel->hide();
    dialog->viewLayout()->addWidget(problemLabel);

    // Filled inside the validator, since the form may no longer exist once exec returns.
    QJsonObject accepted;
    // Captures locals by reference, which holds because the dialog is deleted before they go out
    // of scope. values() comes first, so the channel check only sees a binding whose ID and field
    // parse.
    dialog->setValidator([&] {
        const std::optional<CanSignalForm::Values> values = form->values();
        if (!values)
            return false;
        const QString problem = channelBitFieldProblem(values->binding, source, signalSet);
        problemLabel->setText(problem);
        problemLabel->setVisible(!problem.isEmpty());
        if (!problem.isEmpty())
            return false;
        accepted = values->binding;
        return true;
    });
    const int code = dialog->exec();
    std::optional<QJsonObject> result;
    // The weak pointer is null if the dialog was destroyed during exec, and then no result is
    // returned whatever the code says.
    if (dialog && code == QDialog::Accepted)
        result = accepted;
    // Deletes the form along with the dialog while the signal set it points to still exists.
    // Deleting a null pointer does nothing, which covers a dialog that is already gone.
    delete dialog.data();
    return result;
}

} // namespace tmsl
