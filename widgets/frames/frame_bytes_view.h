// The shared picture of a HEX frame's parts: the colours of byte kinds, the byte grid with its
// part row, selection, mark and coverage lines, the byte/bit diagram and the coverage text lines.
#pragma once

#include "core/protocol/hex_frame.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;

namespace LumoraQt {
class BodyLabel;
class SegmentedWidget;
} // namespace LumoraQt

namespace tmsl {

class BitMapView;

// The role of a byte in a frame. Callers store these numbers in spans; keep them.
enum class FrameByteKind : int {
    Data = 0,
    Header = 1,
    Length = 2,
    Identifier = 3,
    Field = 4,
    Checksum = 5,
    Footer = 6,
    Padding = 7,
};

// One described part of a frame. A span with an empty key cannot be selected.
struct FrameByteSpan {
    QString key;
    QString label;
    qint64 offset = 0;
    qint64 length = 0;
    FrameByteKind kind = FrameByteKind::Data;
    int tint = 0;

    friend bool operator==(const FrameByteSpan &, const FrameByteSpan &) = default;
};

// The colour of a kind in the current theme; Field picks one of six colours by tint mod 6, and
// the Data colour for a negative tint. A value outside the eight kinds answers the Data colour.
QColor frameByteColor(FrameByteKind kind, int tint);
// Stores "byteKind" and "byteTint" on the label and paints it in that colour.
void setFrameByteMarker(QLabel *label, FrameByteKind kind, int tint);
// A 10 × 10 swatch that re-colours itself from its stored kind and tint on theme changes.
QLabel *frameByteMarker(QWidget *parent, FrameByteKind kind, int tint);
// Header, length field, checksum and footer of a frame of frameLength bytes, always these four;
// parts the layout lacks have length 0.
QList<FrameByteSpan> frameEnvelopeSpans(const HexFrameLayout &layout, qint64 frameLength);

// A horizontally scrolling row of byte cells (60 px a column) under a row of part labels.
class FrameBytesView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 60;

    explicit FrameBytesView(QWidget *parent = nullptr);
    ~FrameBytesView() override;

    // frameLength < 0 means the byte count. Selection and mark stay.
    void setFrame(QByteArray bytes, QList<tmsl::FrameByteSpan> spans, const HexFrameLayout &layout,
                  qint64 frameLength = -1);
    void selectPart(const QString &key);
    void markRange(qint64 offset, qint64 length);
    void locateMarkedRange();
    void scrollToRange(qint64 offset, qint64 length);
    FrameByteSpan highlightedSpan() const;
    int selectedSpan(qint64 byte) const;
    int displayedSpan(qint64 byte) const;
    void activateByte(int offset);
    void updateScrollRange();

    const QByteArray &bytes() const { return m_bytes; }
    const QList<FrameByteSpan> &spans() const { return m_spans; }
    QString selectedPart() const { return m_selectedPart; }
    std::optional<FrameByteRange> lengthCoverage() const { return m_lengthCoverage; }
    std::optional<FrameByteRange> checksumCoverage() const { return m_checksumCoverage; }

Q_SIGNALS:
    void partClicked(const QString &key);
    void byteClicked(int offset);
    void diagramChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QByteArray m_bytes;
    QList<FrameByteSpan> m_spans;
    QList<int> m_owner;
    QString m_selectedPart;
    qint64 m_markOffset = 0;
    qint64 m_markLength = 0;
    std::optional<FrameByteRange> m_lengthCoverage;
    std::optional<FrameByteRange> m_checksumCoverage;
};

// The byte view and a bit map of the same frame behind a "bytes"/"bits" switch.
class FrameDiagram : public QWidget {
    Q_OBJECT
public:
    // The switch goes into switchLayout when given, else above the views.
    explicit FrameDiagram(QWidget *parent = nullptr, QBoxLayout *switchLayout = nullptr);
    ~FrameDiagram() override;

    FrameBytesView *bytesView() const { return m_bytesView; }
    // Made when first asked for or switched to: most frames are only ever looked at as bytes.
    BitMapView *bitMap();
    LumoraQt::SegmentedWidget *modeSwitch() const { return m_switch; }
    void updateBits();

private:
    LumoraQt::SegmentedWidget *m_switch = nullptr;
    FrameBytesView *m_bytesView = nullptr;
    BitMapView *m_bitMap = nullptr;
    qint64 m_bitsOffset = 0;
    qint64 m_bitsLength = 0;
};

// Three lines: the bytes the length field counts, the bytes the checksum covers, and the checksum
// values. Hidden unless the last frame has a length field or a checksum.
class FrameCoveragePreview : public QWidget {
    Q_OBJECT
public:
    explicit FrameCoveragePreview(QWidget *parent = nullptr);
    ~FrameCoveragePreview() override;

    // An empty computedChecksum means the frame already holds the checksum the system wrote.
    void setFrame(const QByteArray &frame, const HexFrameLayout &layout, const QByteArray &computedChecksum);

private:
    LumoraQt::BodyLabel *m_lengthLine = nullptr;
    LumoraQt::BodyLabel *m_checksumLine = nullptr;
    LumoraQt::BodyLabel *m_valuesLine = nullptr;
    bool m_valuesCorrect = true;
};

} // namespace tmsl
