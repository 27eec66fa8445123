/*
 * Draws a frame's bytes as coloured cells under part labels and shows which bytes the length field
 * and the checksum cover. FrameBytesView holds the bytes, spans, selection and mark; each change
 * to them ends in diagramChanged, on which FrameDiagram takes highlightedSpan over into its bit
 * map. Clicks in either picture go through activateByte, so both select the same part. Colours are
 * resolved from the theme at the time of use, so whatever stores a finished colour must be
 * refreshed when the theme changes. FrameCoveragePreview puts the same coverage into words and
 * compares checksum values.
 */
#include "widgets/frames/frame_bytes_view.h"

#include "core/text/hex_text.h"
#include "core/text/translation.h"
#include "kit/label/label.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/scroll/scroll_bar.h"
#include "kit/theme.h"
#include "runtime/hmi_widget.h"
#include "widgets/bit_map_view.h"
#include "widgets/display_helpers.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace tmsl {

namespace {

struct KindColours {
    QRgb light;
    QRgb dark;
};

// Indexed by the number of FrameByteKind, so the rows must keep the enumeration's order. Field
// takes its colour from kTintColours instead.
constexpr KindColours kKindColours[] = {
    {0xE8ECEF, 0x393E44}, // Data
    {0xD7EFFA, 0x244956}, // Header
    {0xF9E9A9, 0x544825}, // Length
    {0xEDE1F8, 0x4B3A5D}, // Identifier
    {0xD6EEDD, 0x2C493D}, // Field (tint 0)
    {0xFBE1D3, 0x593D33}, // Checksum
    {0xE0E7FA, 0x384463}, // Footer
    {0xEBEBEB, 0x414144}, // Padding
};

// frameByteColor uses tint % 6 as the index, so the divisor and the number of rows must change
// together.
constexpr KindColours kTintColours[] = {
    {0xD6EEDD, 0x2C493D}, {0xCFEFE9, 0x214B49}, {0xE7ECCA, 0x454B31},
    {0xF4DFEA, 0x573948}, {0xD8E8F8, 0x2F465E}, {0xE7E1FA, 0x463D5D},
};

QColor pick(const KindColours &colours)
{
    // The table values have no alpha byte. QColor::fromRgb ignores alpha and gives an opaque
    // colour, where fromRgba would give a fully transparent one.
    return QColor::fromRgb(isDarkTheme() ? colours.dark : colours.light);
}

enum class CoverageKind { Length = 0, Checksum = 1 };

QPen coveragePen(CoverageKind kind)
{
    const bool dark = isDarkTheme();
    if (kind == CoverageKind::Length) {
        QPen pen(dark ? QColor(0x86B9F6) : QColor(0x2869B2), 3.0, Qt::CustomDashLine, Qt::FlatCap, Qt::BevelJoin);
        // Dash lengths count in pen widths: at 3 px, 2.0 and 1.5 give 6 px of line and 4.5 px of
        // gap. Flat caps keep the gaps open, since round ones would lengthen each dash at both
        // ends.
        pen.setDashPattern({2.0, 1.5});
        return pen;
    }
    return QPen(dark ? QColor(0xF1A376) : QColor(0xBB571F), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
}

// A short sample of a coverage pen, beside its text line.
class CoverageMarker : public QWidget {
public:
    CoverageMarker(CoverageKind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
    {
        setFixedSize(20, 5);
        repaintOnThemeChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(coveragePen(m_kind));
        const qreal y = height() / 2.0;
        // The 2 px inset leaves room for the round cap, which reaches 1.5 px past each end of the
        // line.
        painter.drawLine(QPointF(2, y), QPointF(width() - 2, y));
    }

private:
    CoverageKind m_kind;
};

QString byteRangeText(qint64 offset, qint64 length)
{
    if (length == 1)
        return translated("整帧字节 %1").arg(offset);
    return translated("整帧字节 %1–%2").arg(offset).arg(offset + length - 1);
}

QString coverageText(const QByteArray &frame, const FrameByteRange &range, const QString &format,
                     const QString &emptyText)
{
    if (range.length <= 0)
        return emptyText;
    // Only the first 12 bytes are quoted, and clamping both values to the frame keeps sliced()
    // within bounds when a range reaches past it. Offset 2 and length 20 in a 30-byte frame quote
    // bytes 2 to 13 and an ellipsis, while the range text still names 2–21.
    const qint64 start = std::clamp<qint64>(range.offset, 0, frame.size());
    const qint64 shown = std::clamp<qint64>(range.length, 0, std::min<qint64>(12, frame.size() - start));
    QString hex = toHexString(QByteArrayView(frame).sliced(start, shown));
    if (range.length > 12)
        hex += QStringLiteral(" …");
    return format.arg(byteRangeText(range.offset, range.length), hex);
}

} // namespace

QColor frameByteColor(FrameByteKind kind, int tint)
{
    const int index = int(kind);
    if (index < 0 || index > int(FrameByteKind::Padding)) {
        // A kind read from a damaged file must not take the program down.
        Q_ASSERT_X(false, "frameByteColor", "unknown byte kind");
        return pick(kKindColours[int(FrameByteKind::Data)]);
    }
    if (kind == FrameByteKind::Field) {
        // A field without a place in its list (tint below 0) keeps the neutral colour.
        if (tint < 0)
            return pick(kKindColours[int(FrameByteKind::Data)]);
        // The tint wraps, so tint 8 shares the colour of tint 2. Negative tints have already
        // returned, which matters because % would turn them into a negative index.
        return pick(kTintColours[tint % 6]);
    }
    return pick(kKindColours[index]);
}

void setFrameByteMarker(QLabel *label, FrameByteKind kind, int tint)
{
    if (!label)
        return;
    label->setProperty("byteKind", int(kind));
    label->setProperty("byteTint", tint);
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                             .arg(frameByteColor(kind, tint).name(QColor::HexRgb).toLower()));
}

QLabel *frameByteMarker(QWidget *parent, FrameByteKind kind, int tint)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(10, 10);
    setFrameByteMarker(label, kind, tint);
    // Reading the properties when the signal arrives, instead of capturing kind and tint, respects
    // later calls of setFrameByteMarker on the same label. The label as context object ends the
    // connection when it is destroyed.
    QObject::connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::effectiveThemeChanged, label,
                     [label] {
                         setFrameByteMarker(label, FrameByteKind(label->property("byteKind").toInt()),
                                            label->property("byteTint").toInt());
                     });
    return label;
}

QList<FrameByteSpan> frameEnvelopeSpans(const HexFrameLayout &layout, qint64 frameLength)
{
    const qint64 footerAt = frameLength - layout.footerSize;
    return {
        {QStringLiteral("header"), translated("帧头"), 0, layout.headerSize, FrameByteKind::Header, 0},
        {QStringLiteral("length"), translated("长度"), layout.lengthOffset, layout.lengthSize, FrameByteKind::Length, 0},
        {QStringLiteral("checksum"), translated("校验", "frame part"), footerAt - layout.checksumSize, layout.checksumSize,
         FrameByteKind::Checksum, 0},
        {QStringLiteral("footer"), translated("帧尾"), footerAt, layout.footerSize, FrameByteKind::Footer, 0},
    };
}

// ---- FrameBytesView ----

FrameBytesView::FrameBytesView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("frameBytesView"));
    setAccessibleName(translated("字节布局"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setSingleStep(kColumnWidth);
    auto *bar = new LumoraQt::ScrollBar(Qt::Horizontal, this);
    bar->attachToScrollArea(this, Qt::Horizontal);
    viewport()->setAutoFillBackground(false);
    setFixedHeight(78);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    repaintOnThemeChange(viewport());
}

FrameBytesView::~FrameBytesView() = default;

void FrameBytesView::setFrame(QByteArray bytes, QList<FrameByteSpan> spans, const HexFrameLayout &layout,
                              qint64 frameLength)
{
    m_bytes = std::move(bytes);
    m_spans = std::move(spans);
    const qint64 count = m_bytes.size();
    // One entry per byte holds the index of the span that owns it, or -1. The list must be rebuilt
    // together with the spans because its entries index into m_spans.
    m_owner.fill(-1, count);
    for (int i = 0; i < m_spans.size(); ++i) {
        const FrameByteSpan &span = m_spans.at(i);
        if (span.length <= 0)
            continue;
        const qint64 first = std::max<qint64>(span.offset, 0);
        // Saturating end: a damaged span must not overflow into a wrong range.
        const qint64 end = span.offset > count - span.length ? count : std::min(span.offset + span.length, count);
        for (qint64 b = first; b < end; ++b) {
            // The first span in the list that covers a byte keeps it, so the order of the spans
            // decides overlaps: with spans over 0–3 and 2–5, bytes 2 and 3 belong to the first.
            if (m_owner[b] < 0)
                m_owner[b] = i;
        }
    }
    const qint64 length = frameLength < 0 ? count : frameLength;
    m_lengthCoverage = layout.lengthCoverage(length);
    m_checksumCoverage = layout.checksumCoverage(length);
    const bool both = m_lengthCoverage && m_lengthCoverage->length > 0 && m_checksumCoverage
                      && m_checksumCoverage->length > 0;
    // With both coverages the second line is drawn at y 74 below the one at y 67, which needs the
    // extra 7 px. The condition must match the one in paintEvent.
    setFixedHeight(both ? 85 : 78);
    setAccessibleDescription(toHexString(m_bytes));
    updateScrollRange();
    viewport()->update();
    Q_EMIT diagramChanged();
}

// An empty key clears the selection. Otherwise the first span with the key and a length other than
// 0 is brought into view. An unknown key is still stored and takes effect once setFrame brings a
// span with it.
void FrameBytesView::selectPart(const QString &key)
{
    m_selectedPart = key;
    if (!key.isEmpty()) {
        for (const FrameByteSpan &span : std::as_const(m_spans)) {
            if (span.key == key && span.length != 0) {
                scrollToRange(span.offset, span.length);
                break;
            }
        }
    }
    viewport()->update();
    Q_EMIT diagramChanged();
}

void FrameBytesView::markRange(qint64 offset, qint64 length)
{
    m_markOffset = offset;
    m_markLength = length;
    viewport()->update();
    Q_EMIT diagramChanged();
}

void FrameBytesView::locateMarkedRange()
{
    if (m_markLength > 0)
        scrollToRange(m_markOffset, m_markLength);
}

void FrameBytesView::scrollToRange(qint64 offset, qint64 length)
{
    QScrollBar *bar = horizontalScrollBar();
    const qint64 left = bar->value();
    const qint64 right = left + viewport()->width();
    // Nothing moves while the whole range is in view. Otherwise its first byte goes to the left
    // edge as far as the scroll range allows: in a 360 px viewport at 0, offset 5 and length 2 end
    // at 420 px, so the bar is set to 300.
    if (offset * kColumnWidth < left || (offset + length) * kColumnWidth > right)
        bar->setValue(int(std::clamp<qint64>(offset * kColumnWidth, INT_MIN, INT_MAX)));
}

FrameByteSpan FrameBytesView::highlightedSpan() const
{
    if (!m_selectedPart.isEmpty()) {
        for (const FrameByteSpan &span : m_spans) {
            if (span.key == m_selectedPart && span.length > 0)
                return span;
        }
    }
    // Without a selected part in this frame the marked range stands in. Its length may be 0 or
    // less, so callers must check that before they use the span.
    return {QString(), QString(), m_markOffset, m_markLength, FrameByteKind::Field, 1};
}

// Unlike m_owner, this looks at the selected key alone, so it also finds a selected span whose
// bytes an earlier span owns. Comparing the distance from the offset avoids forming offset +
// length, which could overflow for a damaged span.
int FrameBytesView::selectedSpan(qint64 byte) const
{
    if (m_selectedPart.isEmpty())
        return -1;
    for (int i = 0; i < m_spans.size(); ++i) {
        const FrameByteSpan &span = m_spans.at(i);
        if (span.key == m_selectedPart && byte >= span.offset && byte - span.offset < span.length)
            return i;
    }
    return -1;
}

// Picks the span whose colour and label a byte shows. Header, length, identifier, checksum, footer
// and padding bytes keep their owner even under a selection; a byte owned by a Field or Data span,
// or by none, goes to the selected span if that covers it.
int FrameBytesView::displayedSpan(qint64 byte) const
{
    const int own = byte >= 0 && byte < m_owner.size() ? m_owner.at(byte) : -1;
    if (own >= 0) {
        const FrameByteKind kind = m_spans.at(own).kind;
        if (kind != FrameByteKind::Field && kind != FrameByteKind::Data)
            return own;
    }
    const int selected = selectedSpan(byte);
    return selected >= 0 ? selected : own;
}

void FrameBytesView::activateByte(int offset)
{
    Q_EMIT byteClicked(offset);
    const int shown = displayedSpan(offset);
    if (shown < 0)
        return;
    // A copy, not a reference: selectPart emits diagramChanged, and a receiver that sets new spans
    // would leave a reference into m_spans dangling before partClicked is sent.
    const QString key = m_spans.at(shown).key;
    if (key.isEmpty())
        return;
    selectPart(key);
    Q_EMIT partClicked(key);
}

void FrameBytesView::updateScrollRange()
{
    QScrollBar *bar = horizontalScrollBar();
    const int width = viewport()->width();
    bar->setPageStep(width);
    const qint64 total = qint64(kColumnWidth) * m_bytes.size();
    // The range ends where the last column meets the right edge: 20 bytes take 1200 px, so a 500
    // px viewport scrolls up to 700. Frames that fit give 0, which wheelEvent takes as nothing to
    // scroll.
    bar->setRange(0, int(std::clamp<qint64>(total - width, 0, INT_MAX)));
}

void FrameBytesView::paintEvent(QPaintEvent *)
{
    const qint64 count = m_bytes.size();
    if (count == 0)
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkTheme();
    const QColor textColour = dark ? QColor(0xF3F3F3) : QColor(0x172B35);
    const QColor accent = accentColor();
    QFont offsetFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    offsetFont.setPixelSize(11);
    QFont byteFont = offsetFont;
    byteFont.setPixelSize(15);
    byteFont.setWeight(QFont::Bold);
    QFont labelFont = font();
    labelFont.setPixelSize(12);

    const qint64 s = horizontalScrollBar()->value();
    const int viewWidth = viewport()->width();
    const qint64 first = s / kColumnWidth;
    // Rounded up so that a partly visible last column is drawn too: at scroll 90 and width 300,
    // first is 1 and end is 449 / 60 = 7, so columns 1 to 6 are painted.
    const qint64 end = std::min(count, (s + viewWidth + kColumnWidth - 1) / kColumnWidth);
    if (first >= end)
        return;
    const auto x = [s](qint64 b) { return qreal(b * kColumnWidth - s); };
    const auto spanColour = [this](int index) {
        return index < 0 ? frameByteColor(FrameByteKind::Data, 0)
                         : frameByteColor(m_spans.at(index).kind, m_spans.at(index).tint);
    };

    // Displayed spans of the visible columns, looked up once.
    QList<int> shown;
    shown.reserve(end - first);
    for (qint64 b = first; b < end; ++b)
        shown.append(displayedSpan(b));

    // Part row.
    painter.setFont(labelFont);
    const QRectF viewRect(0, 0, viewWidth, viewport()->height());
    for (qint64 i = first; i < end;) {
        const int span = shown.at(i - first);
        qint64 j = i + 1;
        // Neighbouring columns with the same span index merge under one label. The index is
        // compared, not the key, so two adjacent spans with equal keys stay apart, while
        // neighbouring bytes without a span (-1) join as one data group.
        while (j < end && shown.at(j - first) == span)
            ++j;
        const QRectF group(QPointF(x(i) + 1, 0), QPointF(x(j) - 2, 21));
        painter.setPen(Qt::NoPen);
        painter.setBrush(spanColour(span));
        painter.drawRoundedRect(group.adjusted(1, 1, -1, -1), 4, 4);
        // Cutting the text area to the viewport centres the label in the visible piece of a part
        // that is scrolled partly out.
        const QRectF textRect = group.intersected(viewRect).adjusted(4, 0, -4, 0);
        if (textRect.width() > 0) {
            const QString label = span < 0 ? translated("数据") : m_spans.at(span).label;
            painter.setPen(textColour);
            painter.drawText(textRect, Qt::AlignCenter,
                             painter.fontMetrics().elidedText(label, Qt::ElideRight, int(textRect.width())));
        }
        i = j;
    }

    // Byte cells.
    for (qint64 b = first; b < end; ++b) {
        const qreal left = x(b);
        const QRectF cell(left + 2, 24, 56, 37);
        painter.setBrush(spanColour(shown.at(b - first)));
        // The outline follows the selection, not the shown colour: a header byte inside the
        // selected span keeps the header colour but still gets the accent outline.
        if (selectedSpan(b) >= 0)
            painter.setPen(QPen(accent, 2.0));
        else
            painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(cell, 4, 4);
        painter.setPen(textColour);
        painter.setFont(offsetFont);
        painter.drawText(QRectF(left + 1, 26, 58, 17), Qt::AlignCenter, QString::number(b));
        painter.setFont(byteFont);
        painter.drawText(QRectF(left + 1, 38, 58, 22), Qt::AlignCenter, toHexString(m_bytes.sliced(b, 1)));
        if (m_markLength > 0 && b >= m_markOffset && b - m_markOffset < m_markLength) {
            painter.setPen(QPen(accent, 3.0, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(left + 8, 59), QPointF(left + 51, 59));
        }
    }

    // Coverage lines.
    const auto drawCoverage = [&](const FrameByteRange &range, CoverageKind kind, qreal y) {
        const qint64 start = std::max(first, range.offset);
        const qint64 stop = std::min(range.offset + range.length, end);
        if (start >= stop)
            return;
        painter.setPen(coveragePen(kind));
        painter.drawLine(QPointF(x(start) + 3, y), QPointF(x(stop) - 3, y));
    };
    const bool hasLength = m_lengthCoverage && m_lengthCoverage->length > 0;
    if (hasLength)
        drawCoverage(*m_lengthCoverage, CoverageKind::Length, 67);
    if (m_checksumCoverage && m_checksumCoverage->length > 0)
        drawCoverage(*m_checksumCoverage, CoverageKind::Checksum, hasLength ? 74 : 67);
}

void FrameBytesView::mousePressEvent(QMouseEvent *event)
{
    // The cells end at y 61, so the part row and the cells react to a click, but the coverage
    // lines below them do not.
    if (event->button() == Qt::LeftButton && event->position().y() < 62) {
        const qint64 x = qint64(event->position().x());
        // A negative x needs its own case because integer division rounds toward zero: at scroll
        // 0, -5 / 60 would give column 0.
        const qint64 column = x < 0 ? -1 : (horizontalScrollBar()->value() + x) / kColumnWidth;
        if (column >= 0 && column < m_bytes.size()) {
            activateByte(int(column));
            event->accept();
            return;
        }
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void FrameBytesView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void FrameBytesView::wheelEvent(QWheelEvent *event)
{
    const QPoint pixel = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    int step = 0;
    // The first delta that is not 0 wins, with pixel deltas before angles, so a plain vertical
    // wheel also scrolls sideways: an angle of -120 moves the view two columns to the right.
    for (int candidate : {pixel.x(), pixel.y(), angle.x(), angle.y()}) {
        if (candidate != 0) {
            step = candidate;
            break;
        }
    }
    QScrollBar *bar = horizontalScrollBar();
    // A frame that fits leaves the wheel to the parent, so a page around the view can still
    // scroll.
    if (bar->maximum() == 0) {
        event->ignore();
        return;
    }
    bar->setValue(bar->value() - step);
    event->accept();
}

void FrameBytesView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// ---- FrameDiagram ----

FrameDiagram::FrameDiagram(QWidget *parent, QBoxLayout *switchLayout) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_switch = new LumoraQt::SegmentedWidget(this);
    m_switch->setObjectName(QStringLiteral("frameDiagramMode"));
    m_switch->addItem(QStringLiteral("bytes"), translated("字节"));
    m_switch->addItem(QStringLiteral("bits"), translated("位图"));
    // Set before the signal is connected below, because the handler uses m_bytesView, which does
    // not exist yet.
    m_switch->setCurrentItem(QStringLiteral("bytes"));
    if (switchLayout)
        switchLayout->addWidget(m_switch, 0, Qt::AlignLeft);
    else
        layout->addWidget(m_switch, 0, Qt::AlignLeft);
    m_bytesView = new FrameBytesView(this);
    layout->addWidget(m_bytesView);

    connect(m_switch, &LumoraQt::Pivot::currentItemChanged, this, [this](const QString &key) {
        const bool bits = key == QLatin1String("bits");
        m_bytesView->setVisible(!bits);
        // Asking m_bitMap first keeps a switch to the bytes from creating the bit map just to hide
        // it.
        if (bits || m_bitMap)
            bitMap()->setVisible(bits);
        // A highlighted range has a length above 0, so it always differs from this reset state and
        // updateBits sets a focus bit again. updateBits must come after setVisible, since it does
        // nothing while the map is hidden.
        m_bitsOffset = 0;
        m_bitsLength = 0;
        updateBits();
    });
    connect(m_bytesView, &FrameBytesView::diagramChanged, this, &FrameDiagram::updateBits);
    // The ranges handed to the bit map carry finished colours, so a theme change has to build them
    // again.
    connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::effectiveThemeChanged, this,
            &FrameDiagram::updateBits);
}

FrameDiagram::~FrameDiagram() = default;

BitMapView *FrameDiagram::bitMap()
{
    if (m_bitMap)
        return m_bitMap;
    m_bitMap = new BitMapView(this);
    m_bitMap->setObjectName(QStringLiteral("hexFrameBits"));
    // 22 px: the row titles ("Byte 0 · AA") keep their descenders; 20 px cut them.
    m_bitMap->verticalHeader()->setDefaultSectionSize(22);
    m_bitMap->hide();
    layout()->addWidget(m_bitMap);
    // Made late, it would come last in the tab order; it belongs right after the bytes.
    setTabOrder(m_bytesView, m_bitMap);
    // Bit numbers run through the frame eight to a byte, so bit 19 activates byte 2. If that
    // selects a part, diagramChanged brings the new highlight back into the bit map.
    connect(m_bitMap, &BitMapView::bitClicked, m_bytesView, [this](int bit) { m_bytesView->activateByte(bit / 8); });
    return m_bitMap;
}

void FrameDiagram::updateBits()
{
    // isHidden, not isVisible: the diagram may sit in a window that is not shown yet.
    if (!m_bitMap || m_bitMap->isHidden())
        return;
    const FrameByteSpan span = m_bytesView->highlightedSpan();
    QList<BitRange> ranges;
    int focusBit = -1;
    if (span.length > 0) {
        const qint64 firstBit = span.offset * 8;
        const qint64 bitCount = span.length * 8;
        // The bit map counts in int, so a span that starts too far out or is too long is dropped
        // instead of being mangled by the conversion. Offset 3 and length 2 give first bit 24 and
        // 16 bits.
        if (firstBit >= 0 && firstBit <= INT_MAX && bitCount <= INT_MAX) {
            ranges.append(BitRange{int(firstBit), int(bitCount), frameByteColor(span.kind, span.tint)});
            // A focus bit is set only when the span has changed since the last call, so a theme
            // change or a new frame with the same span passes -1.
            if (span.offset != m_bitsOffset || span.length != m_bitsLength)
                focusBit = int(firstBit);
        }
    }
    const QByteArray &bytes = m_bytesView->bytes();
    const int byteCount = int(std::min<qint64>(bytes.size(), INT_MAX / 8));
    m_bitMap->setBits(byteCount, &bytes, ranges, focusBit);
    m_bitMap->setFixedHeight(m_bitMap->horizontalHeader()->sizeHint().height() + 2 * m_bitMap->frameWidth()
                             + m_bitMap->verticalHeader()->defaultSectionSize() * std::clamp(byteCount, 1, 9));
    // Stored even without a highlight, so selecting the same part again after clearing it counts
    // as a change.
    m_bitsOffset = span.offset;
    m_bitsLength = span.length;
}

// ---- FrameCoveragePreview ----

namespace {

// Marker and label share a row widget, so FrameCoveragePreview can hide both through the label's
// parentWidget(). The layout must already belong to a widget, which becomes the parent of the row.
LumoraQt::BodyLabel *addCoverageLegend(QVBoxLayout *layout, CoverageKind kind, const QString &objectName)
{
    auto *row = new QWidget(layout->parentWidget());
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(6);
    rowLayout->addWidget(new CoverageMarker(kind, row));
    auto *label = new LumoraQt::BodyLabel(row);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    rowLayout->addWidget(label, 1);
    layout->addWidget(row);
    return label;
}

} // namespace

FrameCoveragePreview::FrameCoveragePreview(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_lengthLine = addCoverageLegend(layout, CoverageKind::Length, QStringLiteral("frameLengthCoverage"));
    m_checksumLine = addCoverageLegend(layout, CoverageKind::Checksum, QStringLiteral("frameChecksumCoverage"));
    m_valuesLine = new LumoraQt::BodyLabel(this);
    m_valuesLine->setObjectName(QStringLiteral("frameChecksumValues"));
    m_valuesLine->setWordWrap(true);
    layout->addWidget(m_valuesLine);
    hide();
}

FrameCoveragePreview::~FrameCoveragePreview() = default;

void FrameCoveragePreview::setFrame(const QByteArray &frame, const HexFrameLayout &layout,
                                    const QByteArray &computedChecksum)
{
    const auto length = layout.lengthCoverage(frame.size());
    const auto checksum = layout.checksumCoverage(frame.size());
    m_lengthLine->parentWidget()->setVisible(length.has_value());
    m_checksumLine->parentWidget()->setVisible(checksum.has_value());
    m_valuesLine->setVisible(checksum.has_value());
    setVisible(length || checksum);
    if (length)
        m_lengthLine->setText(
            coverageText(frame, *length, translated("长度覆盖 · %1 · %2"), translated("长度覆盖 · 0 字节")));
    if (!checksum)
        return;
    m_checksumLine->setText(
        coverageText(frame, *checksum, translated("参与校验 · %1 · %2"), translated("参与校验 · 0 字节")));
    // Counted back from the end, as in frameEnvelopeSpans: 12 bytes with a 1-byte footer and a
    // 2-byte checksum give 9.
    const qint64 at = frame.size() - layout.footerSize - layout.checksumSize;
    const QByteArray inFrame = frame.mid(at, layout.checksumSize);
    QString text;
    bool correct = true;
    if (computedChecksum.isEmpty()) {
        text = translated("写入校验值 %1 · %2").arg(toHexString(inFrame), byteRangeText(at, layout.checksumSize));
    } else {
        correct = !inFrame.isEmpty() && inFrame == computedChecksum;
        text = translated("报文值 %1 · 计算值 %2 · %3")
                   .arg(toHexString(inFrame), toHexString(computedChecksum),
                        correct ? translated("校验通过") : translated("校验值不匹配"));
    }
    const QStringList &names = HexOptions::checksums();
    const int algorithm = int(layout.checksum);
    // An algorithm number outside the list of names leaves the name empty instead of reading past
    // the list.
    const QString name = algorithm >= 0 && algorithm < names.size() ? translated(names.at(algorithm)) : QString();
    m_valuesLine->setText(name + QStringLiteral(" · ") + text);
    m_valuesCorrect = correct;
    if (correct)
        m_valuesLine->setTextColor(QColor(0x16663B), QColor(0x72D499));
    else
        m_valuesLine->setTextColor(QColor(0xC42B1C), QColor(0xFF99A4));
}

} // namespace tmsl
