// Private to the chart widget: the option readers, number texts, colours and painters shared by
// every kind of chart, and the per-element geometry of each painter as pure functions. Included
// by the kit/chart sources, the kit's own tests, benchmark and fuzz target only.
//
// Painters set pens, brushes and fonts and leave them set for the rest of the paint, so later
// texts of the same paint keep the title font.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

namespace LumoraQt::ChartPrivate {

// One series of an axis chart, read from one element of "series".
struct ChartSeries {
    QString name;
    QString type = QStringLiteral("line");
    QList<double> values;  // one per "data" element
    QList<QPointF> points; // only from elements that are arrays of at least two entries
    bool area = false;     // the series has "areaStyle", of any value
};

// --- option readers (chart_common.cpp)
QString optionTitle(const QJsonObject &option);
// option[key], or its first element when it is an array (empty for an empty array).
QJsonObject axisObject(const QJsonObject &option, const QString &key);
QStringList categoryLabels(const QJsonObject &option, const QString &key);
// One record per element of "series", none skipped; a non-object element gives an empty "line".
QList<ChartSeries> seriesList(const QJsonObject &option);
// "series"[0] as an object, empty when missing.
QJsonObject firstSeries(const QJsonObject &option);

// --- numbers (chart_common.cpp)
// 1, 2, 5 or 10 times a power of ten, at least v; 1 for zero, negative or non-finite values.
double niceMaximum(double v);
// 0 decimals from 100 on, 1 from 10 on, else 2; trailing zeros and point removed.
QString formatNumber(double v);
// Alpha round(alpha × f), halves away from zero, clamped to 0..255.
QColor withOpacity(const QColor &color, double f);
// 1 - (1 - p)³ with p limited to 0..1.
double easedProgress(double progress);
// Element index of count starts at 0.42 × index / (count - 1) of the run and runs for 0.58 of
// it, eased; with one element or none, the whole run.
double stagedProgress(double progress, int index, int count);

// --- colours of the kit's effective theme at the moment of the call (chart_common.cpp)
bool darkChart();
QColor backgroundColor();
QColor titleColor();
QColor mutedTextColor();
QColor gridColor();
QColor plotColor();
QColor tooltipBorderColor();
QColor tooltipFillColor();
// The accent, then #16A34A, #F59E0B, #EF4444, #8B5CF6, #0EA5E9.
QList<QColor> palette();

// --- fonts (chart_common.cpp)
// A copy with the point size max(size - 1, 8), as ticks and legends use it.
QFont smallerFont(const QFont &font);
// A copy with the point size changed by delta.
QFont grownFont(const QFont &font, double delta);

// --- shared drawing (chart_common.cpp)
// The plot face: a rounded rectangle of radius 6 over rect grown by 8.
void drawFrame(QPainter *painter, const QRectF &rect);
// The tooltip box of a size for an anchor: right of and above the anchor, flipped left or
// below when it would leave rect, then clamped 8 px inside rect; the lower bound wins when the
// box does not fit.
QRectF tooltipBox(const QRectF &rect, const QPointF &anchor, const QSizeF &size);
void drawTooltip(QPainter *painter, const QRectF &rect, const QPointF &anchor, const QStringList &lines);
// The centred legend row 28 px above the bottom of rect; an empty value shows the name alone.
// colours must not be empty.
void drawInlineLegend(QPainter *painter, const QRectF &rect, const QStringList &names, const QStringList &values,
                      const QList<QColor> &colours, double progress);

// --- the paint frame (chart_widget.cpp)
// Background, title and the painter chosen by the first series' "type", into a device of size.
void paintChart(QPainter *painter, const QSizeF &size, const QJsonObject &option, double progress, bool hovering,
                const QPointF &hoverPos);

// --- painters; rect is the plot rectangle of the frame
void drawAxisCharts(QPainter *painter, const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
                    const QPointF &hoverPos);
void drawPieChart(QPainter *painter, const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
                  const QPointF &hoverPos);
void drawGauge(QPainter *painter, const QRectF &rect, const QJsonObject &option, double progress);
void drawHeatmap(QPainter *painter, const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
                 const QPointF &hoverPos);
void drawRadar(QPainter *painter, const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
               const QPointF &hoverPos);

// --- axis charts (chart_axis.cpp)
enum class AxisChartKind {
    None,     // no series, or a range that cannot be mapped: nothing is drawn, not even the frame
    Category, // bars, lines and scatter series over category slots
    Scatter,  // every series is "scatter": two numeric axes
};

struct AxisRange {
    double minimum = 0.0;
    double maximum = 1.0;
};

struct AxisBar {
    QRectF rect;
    QColor color;
};

struct AxisLine {
    QColor color;
    QPolygonF points;
    bool area = false;
    QRectF clip; // revealed from the left with the eased progress
};

struct AxisDot {
    QPointF centre;
    double radius = 0.0;
    QColor color;
};

// A scatter point under the mouse: a filled circle, a ring and a tooltip.
struct AxisMark {
    QPointF centre;
    QColor color;
    QStringList tooltip;
    qsizetype afterDots = 0; // drawn after this entry of AxisLayout::dots
};

struct AxisLayout {
    AxisChartKind kind = AxisChartKind::None;
    QRectF chart;                // the chart area inside the plot rectangle
    AxisRange x;                 // scatter charts only
    AxisRange y;
    double zeroY = 0.0;          // category charts: the row of the value 0
    int count = 0;               // category slots
    QStringList labels;          // category labels, or 1..count when "xAxis" gives none
    int labelStep = 1;
    QStringList yTicks;          // five labels, bottom to top
    QStringList xTicks;          // scatter charts: five labels, left to right
    QString xName;               // scatter charts: the axis titles
    QString yName;
    QList<AxisBar> bars;
    QList<AxisLine> lines;
    QList<QList<AxisDot>> dots;  // one list per drawn scatter series, in series order
    QList<AxisMark> marks;       // hovered scatter points, each with its own tooltip
    bool slotHovered = false;    // category charts: the dashed line and the value marks
    double slotX = 0.0;
    QList<AxisDot> slotDots;
    QStringList slotTooltip;     // shown only with at least two lines
    QPointF slotAnchor;
    QStringList legendNames;     // every series, its name or "Series %1"
};

// The value axis of a category chart: 0 through niceMaximum of the largest value, down to
// -niceMaximum of the smallest when it is negative; 0..1 when everything is zero or empty.
AxisRange categoryRange(const QList<ChartSeries> &series);
// Every label below 14 labels, else every (n / 7)th.
int categoryLabelStep(int labelCount);
// rect minus the margins: left 58, right 28, top 24 (56 with a title), bottom 44 (62 with a legend).
QRectF axisChartArea(const QRectF &rect, bool titled, int seriesCount);
// Bar of value row at slot index for the barIndex-th of barCount bar series, grown to stage
// from the zero row; normalised, so negative values hang below.
QRectF barRect(const QRectF &chart, int count, int barCount, int barIndex, int index, double zeroY, double row,
               double stage);
// Everything the axis painter draws, computed without a painter.
AxisLayout axisLayout(const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
                      const QPointF &hoverPos);
// Left edges of the legend entries of names, centred in rect; each entry is its text's advance + 38.
QList<double> legendEntryLefts(const QFontMetricsF &metrics, const QRectF &rect, const QStringList &names);
// The legend row of more than one series, 28 px above the bottom of rect.
void drawLegend(QPainter *painter, const QRectF &rect, const QList<ChartSeries> &series);

// --- pie (chart_pie.cpp)
struct PieItem {
    QString name;      // "Item %1" when missing
    double value = 0.0;
    QString valueText;
    QString labelText; // "%1  %2%" with one decimal
    double start = 0.0; // degrees clockwise from 12 o'clock, unscaled
    double span = 0.0;  // degrees; 0 for zero and negative values
};

struct PieLayout {
    bool drawable = false; // data present and a positive, finite total
    double total = 0.0;
    QList<PieItem> items;
    QPointF centre;
    double radius = 0.0;      // R, half the smaller side of the pie box
    double outerRadius = 0.0; // R scaled with the eased progress
    double innerRadius = 0.0; // 0.34 of the outer radius, the hover test's inner bound
    QRectF square;            // the pie square of side 2 × outer radius
    int hovered = -1;
};

// The items of the first series with their texts and unscaled spans; total receives the sum of
// the positive values.
QList<PieItem> pieItems(const QJsonObject &option, double *total);
// The item whose slice lies under point, between inner and outer radius around centre; -1 for none.
int pieItemAt(const QList<PieItem> &items, const QPointF &centre, double innerRadius, double outerRadius,
              const QPointF &point);
PieLayout pieLayout(const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
                    const QPointF &hoverPos);

// --- gauge (chart_gauge.cpp)
struct GaugeArc {
    QColor color;
    int startAngle = 0; // sixteenths of a degree, counter-clockwise from 3 o'clock
    int spanAngle = 0;  // negative: clockwise
};

struct GaugeLayout {
    double value = 0.0;    // limited to 0..100
    QString name;
    QPointF centre;
    double radius = 0.0;
    QRectF arcRect;
    double animated = 0.0; // value × eased progress
    QList<GaugeArc> bands;
    QPolygonF needle;      // tip, one side, tail, other side
    QString valueText;     // "73%"
};

// The coloured arcs of the value bands for a fraction 0..1 of the scale.
QList<GaugeArc> gaugeBandArcs(double fraction);
GaugeLayout gaugeLayout(const QRectF &rect, const QJsonObject &option, double progress);

// --- heatmap (chart_heatmap.cpp)
struct HeatmapCell {
    int element = 0;   // position in "data", skipped elements counted
    int column = 0;
    int row = 0;
    double value = 0.0; // the raw third entry
    double ratio = 0.0; // value / maximum limited to 0..1
    double stage = 0.0; // the cell's staged progress
    QRectF rect;        // the drawn cell
    int alpha = 0;
    QColor textColor;   // invalid: no text yet
    bool visible = true; // false when the drawn cell lies entirely outside the device
};

struct HeatmapLayout {
    QStringList xLabels;
    QStringList yLabels;
    QRectF grid;
    double cellWidth = 0.0;
    double cellHeight = 0.0;
    double maximum = 1.0;
    QList<HeatmapCell> cells; // drawable elements only, in element order
    int hovered = -1;         // index into cells
    QStringList tooltip;
};

int heatmapCellAlpha(double ratio, double stage);
QRectF heatmapCellRect(const QRectF &grid, int column, int row, double cellWidth, double cellHeight, double stage);
QColor heatmapTextColor(double ratio, double stage);
// Empty (no labels) when either axis has no labels. bounds is the device: cells wholly outside
// it are marked invisible and can never be hovered.
HeatmapLayout heatmapLayout(const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
                            const QPointF &hoverPos, const QRectF &bounds);

// --- radar (chart_radar.cpp)
struct RadarItem {
    QString name;
    QString legendValue; // formatNumber of the average of "value"
    QColor color;
    QList<QPointF> points;
    QList<double> values; // the raw values behind the points
    bool finite = true;   // false when a value over a tiny "max" overflowed: no polygon is drawn
};

struct RadarLayout {
    bool drawable = false; // at least three indicators and one item
    QStringList indicatorNames;
    QPointF centre;
    double radius = 0.0;
    QList<RadarItem> items;
    bool hovered = false; // a vertex within 18 px of the mouse after the animation
    QPointF hoverPoint;
    QColor hoverColor;
    QStringList tooltip;
};

// The point at distance on axis index of count; axis 0 points up, the others follow clockwise.
QPointF radarPoint(const QPointF &centre, int index, int count, double distance);
RadarLayout radarLayout(const QRectF &rect, const QJsonObject &option, double progress, bool hovering,
                        const QPointF &hoverPos);

} // namespace LumoraQt::ChartPrivate
