/*
 * Builds the panel and the modal dialog that set how a HEX payload is wrapped before sending: an
 * optional length rule, an optional checksum rule and, outside CAN, a header and a footer. Data
 * runs one way: a changed control makes the panel assemble a new JSON object, the dialog stores it
 * in m_txFrame, and the preview is framed again from that object and the line edits. The stored
 * JSON is read only while the widgets are built; applyCheck() and changes() work from m_txFrame
 * and the line edits, not from the panel's controls. Accepting runs applyCheck() first, through
 * the validator, and the result holds just the keys that differ from the properties passed in.
 */
#include "designer/frames/transmit_frame_editor.h"

#include "core/can/can_frame.h"
#include "core/protocol/hex_frame.h"
#include "core/text/hex_text.h"
#include "core/text/translation.h"
#include "designer/frames/receive_frame_fields.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"
#include "kit/spin/spin_box.h"
#include "widgets/frames/frame_bytes_view.h"
#include "widgets/ui_helpers.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tmsl {

namespace {

// These values are also the row numbers of the lengthMode box: setCurrentIndex() and update() use
// them as indexes, so the order of the addItem() calls must follow them.
constexpr int txLengthNone = 0;
constexpr int txLengthFixed = 1;
constexpr int txLengthField = 2;

// An integral JSON number kept within int (huge values stay huge); fallback for anything else.
int txFrameInteger(const QJsonValue &value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    // A fraction or a non-finite number is refused before any conversion: 2.5 gives the fallback,
    // while 1e12 is integral and ends up as the largest int.
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number))
        return fallback;
    // The clamp is done in double, ahead of the cast, because converting a double outside the
    // range of int is undefined behaviour.
    return int(std::clamp(number, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// The first row of a form: the part's colour swatch beside the label, whose buddy is the choice.
QWidget *txFrameMarkedLabel(QWidget *parent, FrameByteKind kind, const char *text, QWidget *buddy)
{
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(frameByteMarker(holder, kind, 0));
    auto *label = new LumoraQt::BodyLabel(translated(text), holder);
    label->setBuddy(buddy);
    row->addWidget(label);
    row->addStretch(1);
    return holder;
}

// The range is set before the value, since a spin box forces each value into its current range, 0
// to 99 by default. A stored value outside the limits is pulled to the nearest one and shown that
// way; the stored object itself stays as it is until the user changes a control.
LumoraQt::SpinBox *txFrameSpin(QWidget *parent, const QString &key, int minimum, int maximum, int value)
{
    auto *spin = new LumoraQt::SpinBox(parent);
    spin->setObjectName(QStringLiteral("txFrame_") + key);
    spin->setRange(minimum, maximum);
    spin->setValue(std::clamp(value, minimum, maximum));
    return spin;
}

// The fallback replaces a missing or non-string value only. A stored string goes to selectValue()
// as it is, even when it is not among the words.
LumoraQt::ComboBox *txFrameChoice(QWidget *parent, const QString &key, const QStringList &words,
                                  const QJsonValue &stored, const QString &fallback)
{
    auto *box = new LumoraQt::ComboBox(parent);
    box->setObjectName(QStringLiteral("txFrame_") + key);
    addValueItems(box, words);
    selectValue(box, stored.isString() ? stored.toString() : fallback);
    return box;
}

} // namespace

LumoraQt::ScrollArea *createTransmitFrameRules(QWidget *parent, const QJsonObject &txFrame, int defaultLengthOffset,
                                               const TxFrameApplier &applyTxFrame,
                                               const TxFrameControlRegistrar &registerControl)
{
    auto *area = new LumoraQt::ScrollArea(parent);
    area->setWidgetResizable(true);
    area->enableTransparentBackground(true);

    auto *content = new QWidget(area);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(8);
    auto *forms = new QHBoxLayout;
    forms->setSpacing(14);
    auto *lengthForm = new QFormLayout;
    auto *checksumForm = new QFormLayout;
    lengthForm->setFormAlignment(Qt::AlignTop);
    checksumForm->setFormAlignment(Qt::AlignTop);
    forms->addLayout(lengthForm, 1);
    forms->addLayout(checksumForm, 1);
    column->addLayout(forms);
    auto *note = new LumoraQt::BodyLabel(translated("偏移从帧首的第 0 字节开始。"), content);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);

    // Length rule.
    auto *lengthMode = new LumoraQt::ComboBox(content);
    lengthMode->setObjectName(QStringLiteral("txFrame_lengthMode"));
    lengthMode->addItem(translated("无"));
    lengthMode->addItem(translated("固定帧长"));
    lengthMode->addItem(translated("长度字段"));
    // A fixed length wins when both rules are stored: {"fixedLength": 8, "lengthOffset": 2} opens
    // in fixed mode. The two fallbacks differ because 0 is a valid offset but not a valid frame
    // length, so a missing offset has to read as -1.
    int startMode = txLengthNone;
    if (txFrameInteger(txFrame.value(QLatin1StringView("fixedLength")), 0) > 0)
        startMode = txLengthFixed;
    else if (txFrameInteger(txFrame.value(QLatin1StringView("lengthOffset")), -1) >= 0)
        startMode = txLengthField;
    lengthMode->setCurrentIndex(startMode);

    // The 8 is just what the hidden spin box starts with. The mode test above reads the same key
    // with fallback 0, so this default never turns the fixed mode on.
    auto *fixedLength = txFrameSpin(content, QStringLiteral("fixedLength"), 1, 65536,
                                    txFrameInteger(txFrame.value(QLatin1StringView("fixedLength")), 8));
    auto *lengthOffset =
        txFrameSpin(content, QStringLiteral("lengthOffset"), 0, 65535,
                    txFrameInteger(txFrame.value(QLatin1StringView("lengthOffset")), defaultLengthOffset));
    auto *lengthSize = new LumoraQt::ComboBox(content);
    lengthSize->setObjectName(QStringLiteral("txFrame_lengthSize"));
    // The number is stored as the item's value, so reading it back does not depend on the
    // translated text. The order matters too: update() takes index 1 to mean two bytes.
    for (const int size : {1, 2})
        lengthSize->addItem(translated("%1 字节").arg(size), QIcon(), QString::number(size));
    selectValue(lengthSize, QString::number(txFrameInteger(txFrame.value(QLatin1StringView("lengthSize")), 1)));
    const QStringList &byteOrders = HexOptions::byteOrders();
    auto *lengthEndian = txFrameChoice(content, QStringLiteral("lengthEndian"), byteOrders,
                                       txFrame.value(QLatin1StringView("lengthEndian")), byteOrders.value(0));
    const QStringList &covers = HexOptions::lengthCovers();
    auto *lengthCovers = txFrameChoice(content, QStringLiteral("lengthCovers"), covers,
                                       txFrame.value(QLatin1StringView("lengthCovers")), covers.value(0));

    lengthForm->addRow(txFrameMarkedLabel(content, FrameByteKind::Length, "长度规则", lengthMode), lengthMode);
    lengthForm->addRow(translated("固定帧长"), fixedLength);
    lengthForm->addRow(translated("长度插入偏移"), lengthOffset);
    lengthForm->addRow(translated("长度字段字节数"), lengthSize);
    lengthForm->addRow(translated("长度字节序"), lengthEndian);
    lengthForm->addRow(translated("长度含义"), lengthCovers);

    // Checksum rule.
    const QStringList &checksums = HexOptions::checksums();
    auto *checksum = txFrameChoice(content, QStringLiteral("checksum"), checksums,
                                   txFrame.value(QLatin1StringView("checksum")), checksums.value(0));
    auto *checksumStart = txFrameSpin(content, QStringLiteral("checksumStart"), 0, 65535,
                                      txFrameInteger(txFrame.value(QLatin1StringView("checksumStart")), 0));
    auto *checksumEndian = txFrameChoice(content, QStringLiteral("checksumEndian"), byteOrders,
                                         txFrame.value(QLatin1StringView("checksumEndian")), byteOrders.value(0));
    checksumForm->addRow(txFrameMarkedLabel(content, FrameByteKind::Checksum, "校验算法", checksum), checksum);
    checksumForm->addRow(translated("校验起始字节"), checksumStart);
    checksumForm->addRow(translated("校验值字节序"), checksumEndian);
    checksumForm->addRow(createChecksumRuleHint(checksum, content));

    if (registerControl) {
        // The element type is spelled out because combo boxes and spin boxes have different
        // pointer types, from which a plain braced list could not deduce a common one.
        for (QWidget *control : std::initializer_list<QWidget *>{lengthMode, lengthOffset, lengthSize, lengthEndian,
                                                                  lengthCovers})
            registerControl(QStringLiteral("length"), control);
        for (QWidget *control : std::initializer_list<QWidget *>{checksum, checksumStart, checksumEndian})
            registerControl(QStringLiteral("checksum"), control);
    }

    // Serves both the first layout of the rows and each later change. The capture is by value,
    // which also copies the function behind the applyTxFrame reference, so the lambda stays usable
    // after this function has returned. The captured widgets live under area, and area is also the
    // context of the connections, so these end with it.
    const auto update = [=](bool write) {
        const int mode = lengthMode->currentIndex();
        const int kind = checksum->currentIndex();
        // Hiding a row leaves the value in its control, so switching from the length field to
        // another mode and back brings the earlier offset and size up again.
        lengthForm->setRowVisible(fixedLength, mode == txLengthFixed);
        lengthForm->setRowVisible(lengthOffset, mode == txLengthField);
        lengthForm->setRowVisible(lengthSize, mode == txLengthField);
        lengthForm->setRowVisible(lengthCovers, mode == txLengthField);
        // The order of bytes matters only from two bytes on, hence the extra condition. The value
        // is still written for a one-byte field; just its row is hidden.
        lengthForm->setRowVisible(lengthEndian, mode == txLengthField && lengthSize->currentIndex() == 1);
        checksumForm->setRowVisible(checksumStart, kind != 0);
        // The box index is cast straight to HexChecksum, so the words of HexOptions::checksums()
        // must keep the order of the enumerators. Index 0 stands for no checksum, as the tests on
        // kind show.
        checksumForm->setRowVisible(checksumEndian, hexChecksumSize(HexChecksum(kind)) == 2);
        if (!write)
            return;
        // Starting from an empty object is what removes the keys of a mode just left. A leftover
        // fixedLength, for instance, would win over lengthOffset at the next opening. With no
        // length rule and no checksum the result is {}.
        QJsonObject next;
        if (mode == txLengthFixed) {
            next.insert(QLatin1StringView("fixedLength"), fixedLength->value());
        } else if (mode == txLengthField) {
            next.insert(QLatin1StringView("lengthOffset"), lengthOffset->value());
            next.insert(QLatin1StringView("lengthSize"), selectedValue(lengthSize).toInt());
            next.insert(QLatin1StringView("lengthEndian"), selectedValue(lengthEndian));
            next.insert(QLatin1StringView("lengthCovers"), selectedValue(lengthCovers));
        }
        if (kind != 0) {
            next.insert(QLatin1StringView("checksum"), selectedValue(checksum));
            next.insert(QLatin1StringView("checksumStart"), checksumStart->value());
            next.insert(QLatin1StringView("checksumEndian"), selectedValue(checksumEndian));
        }
        if (applyTxFrame)
            applyTxFrame(next);
    };
    // Connected only now, after the stored values have been put into the controls, so that filling
    // them does not count as a change by the user.
    const auto written = [update] { update(true); };
    for (LumoraQt::ComboBox *box : {lengthMode, lengthSize, lengthEndian, lengthCovers, checksum, checksumEndian})
        QObject::connect(box, &LumoraQt::ComboBox::currentIndexChanged, area, written);
    for (LumoraQt::SpinBox *spin : {fixedLength, lengthOffset, checksumStart})
        QObject::connect(spin, &QSpinBox::valueChanged, area, written);
    // Sets the visibility of the rows for the stored rules without writing anything back.
    update(false);

    area->setWidget(content);
    return area;
}

namespace {

// The longest payload the apply check frames: no frame may be longer, so a larger probe could not
// succeed either, and a stored offset of millions must not allocate millions.
constexpr qint64 txProbeLimit = 65536;

// Six hex digits are enough: a QColor made from a QRgb ignores the alpha part and is opaque.
QColor txErrorLight() { return QColor(0xC42B1C); }
QColor txErrorDark() { return QColor(0xFF99A4); }

} // namespace

TransmitFrameFormatDialog::TransmitFrameFormatDialog(const QJsonObject &properties, bool canMode, QWidget *parent)
    : AppDialog(translated("可视化发送帧格式"), parent)
    , m_properties(properties)
    , m_txFrame(properties.value(QLatin1StringView("txFrame")).toObject())
    , m_canMode(canMode)
    , m_canFd(properties.value(QLatin1StringView("canFd")).toBool(false))
{
    setObjectName(QStringLiteral("transmitFrameFormatEditor"));
    setPreferredSize(QSize(970, 680));
    acceptButton()->setText(translated("应用帧格式"));

    auto *form = new QFormLayout;
    viewLayout()->addLayout(form);
    m_header = new LumoraQt::LineEdit(this);
    m_header->setObjectName(QStringLiteral("transmitFrameHeader"));
    m_footer = new LumoraQt::LineEdit(this);
    m_footer->setObjectName(QStringLiteral("transmitFrameFooter"));
    // In CAN mode the two edits still exist, hidden and without text, so frame() and applyCheck()
    // can read them without testing for null. changes() leaves them out there.
    if (!m_canMode) {
        m_header->setText(properties.value(QLatin1StringView("frameHeader")).toString());
        m_footer->setText(properties.value(QLatin1StringView("frameTail")).toString());
        form->addRow(translated("帧头(HEX)"), m_header);
        form->addRow(translated("帧尾(HEX)"), m_footer);
    } else {
        m_header->hide();
        m_footer->hide();
    }
    m_sample = new LumoraQt::LineEdit(this);
    m_sample->setObjectName(QStringLiteral("transmitFrameSample"));
    m_sample->setText(QStringLiteral("01 02 03"));
    m_sample->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    form->addRow(translated("示例载荷（HEX）"), m_sample);

    m_summary = new LumoraQt::CaptionLabel(this);
    m_summary->setObjectName(QStringLiteral("transmitFrameSummary"));
    m_summary->setWordWrap(true);
    viewLayout()->addWidget(m_summary);
    m_diagram = new FrameDiagram(this);
    viewLayout()->addWidget(m_diagram);
    m_coverage = new FrameCoveragePreview(this);
    viewLayout()->addWidget(m_coverage);

    // The suggested length offset lies right behind the header: a header of "AA 55" gives 2, one
    // that cannot be parsed gives 0. It is worked out once, so later edits of the header do not
    // move the offset in the panel.
    const std::optional<QByteArray> header = parseHex(m_header->text());
    auto *rules = createTransmitFrameRules(this, m_txFrame, header ? int(header->size()) : 0,
                                           [this](const QJsonObject &next) {
                                               m_txFrame = next;
                                               refreshPreview();
                                           });
    viewLayout()->addWidget(rules, 1);

    // refreshPreview(), which the callback above calls, uses this label. Creating it after the
    // panel works because building the panel does not call the callback; a change to that would
    // dereference a null m_error here.
    m_error = new LumoraQt::CaptionLabel(this);
    m_error->setObjectName(QStringLiteral("transmitFrameError"));
    m_error->setWordWrap(true);
    m_error->setTextColor(txErrorLight(), txErrorDark());
    m_error->hide();
    viewLayout()->addWidget(m_error);

    for (LumoraQt::LineEdit *edit : {m_header, m_footer, m_sample})
        connect(edit, &QLineEdit::textChanged, this, &TransmitFrameFormatDialog::refreshPreview);
    // Nothing has drawn the preview so far, as the texts and rules were set before their signals
    // were connected.
    refreshPreview();
    setValidator([this] { return applyCheck(); });
}

// The single path from payload to bytes, shared by the preview and the apply check, so both judge
// a rule alike. The layout may be null, as applyCheck() passes it; error must point to a string,
// because it is written without a test.
std::optional<QByteArray> TransmitFrameFormatDialog::frame(const std::optional<QByteArray> &payload,
                                                           HexFrameLayout *layout, QString *error) const
{
    const std::optional<QByteArray> header = parseHex(m_header->text());
    const std::optional<QByteArray> footer = parseHex(m_footer->text());
    if (!payload || !header || !footer) {
        *error = translated("示例载荷、帧头或帧尾含有无效的 HEX 字符");
        return std::nullopt;
    }
    std::optional<QByteArray> framed = buildHexFrame(*payload, *header, *footer, m_txFrame, error, layout);
    if (!framed || !m_canMode)
        return framed;
    // The limit applies to the finished frame, so length and checksum bytes use up the same room.
    // On classic CAN a 7-byte payload with a 2-byte checksum makes 9 bytes and is refused,
    // although the payload alone would fit into 8.
    const bool fits = m_canFd ? Can::padFdPayload(*framed) : framed->size() <= 8;
    if (!fits) {
        *error = translated("发送数据超出 CAN 帧的载荷上限");
        return std::nullopt;
    }
    return framed;
}

// Runs after each change of a rule or a line edit. A failed framing puts its reason into the
// summary, hides the diagram and leaves m_previewFrame empty, so no bytes of an earlier success
// remain on show.
void TransmitFrameFormatDialog::refreshPreview()
{
    HexFrameLayout layout;
    QString error;
    const std::optional<QByteArray> framed = frame(parseHex(m_sample->text()), &layout, &error);
    if (framed) {
        m_summary->setText(translated("组帧结果 · %1 字节").arg(framed->size()));
        m_summary->setTextColor(QColor(0x16663B), QColor(0x72D499));
        m_diagram->bytesView()->setFrame(*framed, frameEnvelopeSpans(layout, framed->size()), layout, -1);
        m_diagram->setVisible(true);
    } else {
        m_summary->setText(error);
        m_summary->setTextColor(txErrorLight(), txErrorDark());
        m_diagram->setVisible(false);
    }
    m_previewFrame = framed.value_or(QByteArray());
    m_coverage->setFrame(m_previewFrame, layout, QByteArray());
    // The message comes from the last applyCheck() and speaks of rules or texts that have just
    // changed.
    m_error->hide();
}

// Does not frame the sample: a sample too short for the offsets would reject rules that work for
// longer payloads. Instead a probe is made just long enough to satisfy them, and frame() decides.
bool TransmitFrameFormatDialog::applyCheck()
{
    // Text that cannot be parsed counts as 0 bytes here. That does not let it through, since
    // frame() parses it again and fails with a message.
    const auto byteCount = [](const QString &text) {
        return qint64(parseHex(text).value_or(QByteArray()).size());
    };
    const qint64 headerSize = byteCount(m_header->text());
    const qint64 footerSize = byteCount(m_footer->text());
    const qint64 lengthOffset = txFrameInteger(m_txFrame.value(QLatin1StringView("lengthOffset")), -1);
    const qint64 lengthSize =
        lengthOffset >= 0 ? txFrameInteger(m_txFrame.value(QLatin1StringView("lengthSize")), 1) : 0;
    const qsizetype kind = HexOptions::checksums().indexOf(m_txFrame.value(QLatin1StringView("checksum")).toString());
    const qint64 fixedLength = txFrameInteger(m_txFrame.value(QLatin1StringView("fixedLength")), 0);
    const qint64 checksumStart = txFrameInteger(m_txFrame.value(QLatin1StringView("checksumStart")), 0);
    // With a fixed length the probe fills what the other parts leave: 16 less a 2-byte header, a
    // 1-byte footer and a 2-byte checksum is 11. Otherwise it must reach both the length's insert
    // point and the checksum start: for a header of 2, lengthOffset 4, lengthSize 1 and
    // checksumStart 6 that is max(6 - 2 - 1, 4 - 2) = 3.
    qint64 probe = 0;
    if (fixedLength > 0)
        probe = fixedLength - headerSize - footerSize - (kind < 0 ? 0 : hexChecksumSize(HexChecksum(kind)));
    else
        probe = std::max(checksumStart - headerSize - lengthSize, std::max<qint64>(0, lengthOffset - headerSize));
    // The difference is negative when the other parts already exceed the fixed length, such as 4 -
    // 3 - 2 = -1. The probe is then empty and frame() is left to judge it.
    probe = std::clamp<qint64>(probe, 0, txProbeLimit);
    QString error;
    const bool framed = frame(QByteArray(probe, char(0x01)), nullptr, &error).has_value();
    m_error->setText(framed ? QString() : error);
    m_error->setVisible(!framed);
    return framed;
}

// The rules are compared as JSON objects, so a stored object with keys the panel does not know
// counts as unchanged until the user touches a control.
QJsonObject TransmitFrameFormatDialog::changes() const
{
    QJsonObject changed;
    if (m_txFrame != m_properties.value(QLatin1StringView("txFrame")).toObject())
        changed.insert(QLatin1StringView("txFrame"), m_txFrame);
    if (!m_canMode) {
        // The texts are compared, not the bytes they stand for, so going from "aa" to "AA" is
        // reported as a change.
        if (m_header->text() != m_properties.value(QLatin1StringView("frameHeader")).toString())
            changed.insert(QLatin1StringView("frameHeader"), m_header->text());
        if (m_footer->text() != m_properties.value(QLatin1StringView("frameTail")).toString())
            changed.insert(QLatin1StringView("frameTail"), m_footer->text());
    }
    return changed;
}

std::optional<QJsonObject> editTransmitFrameFormat(const QJsonObject &properties, bool canMode, QWidget *parent)
{
    return askDialog(new TransmitFrameFormatDialog(properties, canMode, parent), &TransmitFrameFormatDialog::changes);
}

} // namespace tmsl
