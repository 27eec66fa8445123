// The kit's streaming plot: any number of series of (x, y) points, each kept in a bounded ring
// or in unlimited chunks, with a y-range block index so the automatic y range and the curves
// never rescan every stored point.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QContextMenuEvent;
class QEvent;
class QFileDevice;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QTextStream;
class QTimer;
class QWheelEvent;

namespace LumoraQt {

// Appending is constant time: one ring write or one chunk append, a descent check against the
// newest point and one block entry updated; only overwriting a slot that held its block's
// extreme rebuilds that block (at most 256 points). Memory per series is capacity × 16 bytes
// plus the block lists and, once drawn decimated, about 2 bytes a slot of peak summaries;
// capacity 0 grows without bound.
// A bad series index is ignored by every writer and gives an empty name, an invalid colour,
// false or an empty list from the readers. Non-finite x or y values are refused silently.
class RealtimePlotWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int capacity READ capacity WRITE setCapacity NOTIFY capacityChanged)
    Q_PROPERTY(int sampleCount READ sampleCount NOTIFY samplesChanged)
    Q_PROPERTY(int seriesCount READ seriesCount NOTIFY seriesChanged)
    Q_PROPERTY(int maximumVisiblePoints READ maximumVisiblePoints WRITE setMaximumVisiblePoints NOTIFY rangeChanged)
    Q_PROPERTY(double visibleSpan READ visibleSpan WRITE setVisibleSpan NOTIFY rangeChanged)
    Q_PROPERTY(double xMinimum READ xMinimum WRITE setXMinimum NOTIFY rangeChanged)
    Q_PROPERTY(double xMaximum READ xMaximum WRITE setXMaximum NOTIFY rangeChanged)
    Q_PROPERTY(double yMinimum READ yMinimum WRITE setYMinimum NOTIFY rangeChanged)
    Q_PROPERTY(double yMaximum READ yMaximum WRITE setYMaximum NOTIFY rangeChanged)
    Q_PROPERTY(bool autoScroll READ autoScroll WRITE setAutoScroll NOTIFY interactionChanged)
    Q_PROPERTY(bool autoYRange READ autoYRange WRITE setAutoYRange NOTIFY rangeChanged)
    Q_PROPERTY(bool gridVisible READ isGridVisible WRITE setGridVisible NOTIFY appearanceChanged)
    Q_PROPERTY(bool fillVisible READ isFillVisible WRITE setFillVisible NOTIFY appearanceChanged)
    Q_PROPERTY(bool pointsVisible READ arePointsVisible WRITE setPointsVisible NOTIFY appearanceChanged)
    Q_PROPERTY(bool crosshairVisible READ isCrosshairVisible WRITE setCrosshairVisible NOTIFY appearanceChanged)
    Q_PROPERTY(bool legendVisible READ isLegendVisible WRITE setLegendVisible NOTIFY appearanceChanged)
    Q_PROPERTY(bool valueTagsVisible READ areValueTagsVisible WRITE setValueTagsVisible NOTIFY appearanceChanged)
    Q_PROPERTY(QColor curveColor READ curveColor WRITE setCurveColor NOTIFY appearanceChanged)
    Q_PROPERTY(int refreshRate READ refreshRate WRITE setRefreshRate NOTIFY refreshRateChanged)

public:
    // One series with its storage, its y-range blocks and its render cache. Copies share the
    // lists; every writer detaches the list it writes first, so a copy keeps its contents.
    struct PlotSeries {
        PlotSeries() = default;
        PlotSeries(const QString &seriesName, const QColor &seriesColor)
            : name(seriesName), color(seriesColor)
        {
        }
        PlotSeries(const PlotSeries &) = default;
        PlotSeries(PlotSeries &&) noexcept = default;
        PlotSeries &operator=(const PlotSeries &) = default;
        PlotSeries &operator=(PlotSeries &&) noexcept = default;
        ~PlotSeries() = default;

        QString name;
        QColor color;              // invalid: the palette colour of the series index
        QList<QPointF> ring;       // exactly capacity slots while the capacity is positive
        QList<QList<QPointF>> chunks; // unlimited storage, 4096 points a chunk
        QList<double> blockMinimum;
        QList<double> blockMaximum;
        QList<int> blockMinimumIndex; // physical index, -1 for an empty block
        QList<int> blockMaximumIndex;
        // Per 16 and per 256 slots the lowest and highest y and the first slot holding each, read
        // by the curve's decimation instead of every point. Brought up to date at paint time:
        // only the blocks holding the writes counted since peakWrites are summed up again, every
        // block after a reset.
        QList<double> peakFine;
        QList<double> peakCoarse;
        qint64 writeCount = 0;
        qint64 peakWrites = -1; // -1: the summaries do not describe the storage
        QList<QPointF> renderPoints;
        QList<QPointF> fillPolygon;
        int head = 0;  // physical index of the oldest point; 0 in unlimited storage
        int count = 0;
        double nextX = 0.0;
        qint64 dataRevision = 0;
        qint64 cachedRevision = 0;
        QRectF cachedPlotRect;
        double cachedXMinimum = 0.0;
        double cachedXMaximum = 0.0;
        double cachedYMinimum = 0.0;
        double cachedYMaximum = 0.0;
        int cachedFirstIndex = -1; // -1 so a new series never matches a cache
        int cachedLastIndex = -1;
        int cachedPixelWidth = 0;
        bool cachedDecimated = false;
        bool visible = true;
        bool xOrdered = true;
        int descentCount = 0; // adjacent stored pairs whose newer x is below the older one
    };

    static constexpr int chunkSize = 4096;
    static constexpr int yRangeBlockSize = 256;

    explicit RealtimePlotWidget(QWidget *parent = nullptr);
    ~RealtimePlotWidget() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    bool hasSeries(int seriesIndex) const;
    int seriesCount() const;
    // Empty for a bad index.
    QString seriesName(int seriesIndex) const;
    // The colour the series is drawn in; invalid for a bad index.
    QColor seriesColor(int seriesIndex) const;
    // The colour series 0 is drawn in, not the colour last given to setCurveColor.
    QColor curveColor() const;
    // False for a bad index.
    bool isSeriesVisible(int seriesIndex) const;
    // Every stored point, oldest first; empty for a bad index.
    QList<QPointF> points(int seriesIndex) const;
    QList<QPointF> points() const;
    // 0 means unlimited storage.
    int capacity() const;
    // The largest count among the series, 0 without series.
    int sampleCount() const;

    int refreshRate() const;
    int maximumVisiblePoints() const;
    double visibleSpan() const;
    double xMinimum() const;
    double xMaximum() const;
    double yMinimum() const;
    double yMaximum() const;
    bool autoScroll() const;
    bool autoYRange() const;
    bool isGridVisible() const;
    bool isFillVisible() const;
    bool arePointsVisible() const;
    bool isCrosshairVisible() const;
    bool isLegendVisible() const;
    bool areValueTagsVisible() const;

    // Milliseconds between throttled redraws: 17 at the default 60 frames per second.
    int refreshInterval() const;

    // The shown x range: the manual one, or while auto-scrolling a window of the visible span
    // ending at the newest x, not starting before the oldest x while every visible series is
    // x-ordered. 0 to 1 without data.
    double viewXMinimum() const;
    double viewXMaximum() const;
    // The shown y range for an x range: the visible points' range with a margin that never
    // crosses zero for data that do not, or the manual range with auto y range off or nothing in
    // view. Null pointers are ignored.
    void visibleYRange(double xMinimum, double xMaximum, double *yMinimum, double *yMaximum) const;
    // Logical indices [first, last) of the points inside the x range; a series that is not
    // x-ordered is entirely visible, a bad index or an empty series gives [0, 0). Widen adds one
    // point at each end, so a curve reaches the edges of the plot area.
    void visibleIndexRange(int seriesIndex, double xMinimum, double xMaximum, int *first, int *last,
                           bool widen) const;
    // The index in [first, last) whose x lies nearest; of two equally near points the earlier.
    // -1 for a bad index or an empty range.
    int nearestDataIndex(int seriesIndex, double x, int first, int last) const;

    // The plot area: margins 58 left, 18 top, 42 bottom and 58 right (18 without value tags).
    QRectF plotRect() const;
    // Data to widget coordinates and back for given ranges; y grows upwards. Ranges narrower than
    // 1e-6 are taken as 1e-6 wide.
    QPointF mapToPlot(const QPointF &point, const QRectF &plotArea, double xMinimum, double xMaximum,
                      double yMinimum, double yMaximum) const;
    QPointF mapFromPlot(const QPointF &point, const QRectF &plotArea, double xMinimum, double xMaximum,
                        double yMinimum, double yMaximum) const;

    // Auto-scroll and auto y range on with a window wide enough for every stored x, but never
    // narrower than the maximum visible points allow.
    void showAllData();
    // Opens the plot's context menu at a global position; the menu deletes itself when closed.
    void showContextMenu(const QPoint &globalPosition);
    // Ask for a file and write the data as CSV, or the plot as a PNG image. False when nothing
    // was written: the dialog was cancelled or the save failed. Neither shows a message.
    bool exportCsv();
    bool exportImage();
    // Every stored point of every series, hidden ones included, as UTF-8 text without a
    // byte-order mark, cells separated by ";", every line ended by "\n". The file is written
    // beside the target and renamed over it only when every byte was written, so a failure
    // returns false and leaves an earlier file of that name as it was.
    bool writeCsv(const QString &path) const;
    // Runs the kit's own (never the native) modal save dialog in the export directory with a
    // time-stamped name proposed. The chosen path, cleaned and ending in ".<suffix>" (any case);
    // empty when the dialog was cancelled, its name left empty, or the plot deleted meanwhile.
    QString chooseExportPath(const QString &title, const QString &suffix, const QString &filter) const;
    // "realtime_plot_<yyyyMMdd_HHmmss_zzz>.<suffix>" in the export directory.
    QString defaultExportPath(const QString &suffix) const;
    // The kit's download folder when it exists and is writable (made absolute), else the
    // platform's download location when there is one, else the home folder.
    QString exportDirectory() const;
    // Flushes the stream and the file; true when neither reported an error.
    static bool finishCsv(QTextStream &stream, QFileDevice &file);
    // An empty formatter restores the default text.
    void setXAxisValueFormatter(std::function<QString(double)> formatter);
    void setCrosshairXValueFormatter(std::function<QString(double)> formatter);
    QString crosshairXText(double x) const;

public Q_SLOTS:
    // A blank name becomes "Series %1" with the new count; returns the new series' index.
    int addSeries(const QString &name = QString(), const QColor &color = QColor());
    void removeSeries(int seriesIndex);
    void clearSeries();
    void setSeriesName(int seriesIndex, const QString &name);
    void setSeriesColor(int seriesIndex, const QColor &color);
    void setSeriesVisible(int seriesIndex, bool visible);
    // 0 means unlimited; 1 and negative values become 2. Every series keeps its newest points.
    void setCapacity(int capacity);
    void setMaximumVisiblePoints(int count);
    void setVisibleSpan(double span);
    void setXMinimum(double minimum);
    void setXMaximum(double maximum);
    void setXRange(double minimum, double maximum);
    void setYMinimum(double minimum);
    void setYMaximum(double maximum);
    void setYRange(double minimum, double maximum);
    void setAutoScroll(bool enabled);
    void setAutoYRange(bool enabled);
    void setGridVisible(bool visible);
    void setFillVisible(bool visible);
    void setPointsVisible(bool visible);
    void setCrosshairVisible(bool visible);
    void setLegendVisible(bool visible);
    void setValueTagsVisible(bool visible);
    void setCurveColor(const QColor &color);
    void setRefreshRate(int framesPerSecond);
    // Appends at the series' next x, which advances only for stored values. Index 0 on a plot
    // without series first adds "Series 1"; any other missing series makes the call do nothing.
    void appendSample(double y);
    void appendSample(int seriesIndex, double y);
    void appendSamples(const QList<qreal> &samples);
    void appendSamples(int seriesIndex, const QList<qreal> &samples);
    // List k goes to series k; missing series are added as "Series %1".
    void appendSamples(const QList<QList<qreal>> &seriesSamples);
    void appendPoint(double x, double y);
    void appendPoint(int seriesIndex, double x, double y);
    // Value k is stored at x = k; emits samplesChanged even for an empty list.
    void setSamples(const QList<qreal> &samples);
    void setSamples(int seriesIndex, const QList<qreal> &samples);
    // Drops every point and keeps the series; emits nothing when no series held a point.
    void clear();
    void resetView();

Q_SIGNALS:
    void samplesChanged();
    void capacityChanged(int capacity);
    void seriesChanged();
    void rangeChanged();
    void appearanceChanged();
    void interactionChanged();
    void refreshRateChanged(int refreshRate);
    void crosshairMoved(const QPointF &point);

protected:
    // Derived plots (chart viewport, timing plot) override these and call them for the events
    // they do not consume themselves.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    // Repaints at once, or through the redraw timer while many points are in view.
    void scheduleDataUpdate();
    void flushScheduledDataUpdate();
    // More points in view than max(2000, 4 × width), summed over the visible series.
    bool shouldThrottleDataUpdates() const;

    QColor effectiveSeriesColor(int seriesIndex) const;
    // The theme's colours, chosen anew at every paint.
    QColor panelColor() const;
    QColor plotColor() const;
    QColor textColor() const;
    QColor gridColor() const;

    // The legend row at the top of the plot area; resets every hit area first, so a hidden
    // legend cannot be clicked.
    void drawLegend(QPainter *painter, const QRectF &plotArea);
    // Maps the series' points [first, last) into the plot area, decimated per pixel column when
    // asked, and stores the key the next paint compares. Nothing for a bad index.
    void rebuildRenderCache(int seriesIndex, int first, int last, const QRectF &plotArea, double xMinimum,
                            double xMaximum, double yMinimum, double yMaximum, int pixelWidth, bool decimate);
    // The platform's download location, empty when it has none; the export directory falls back
    // on it. Virtual so a test can stand for a platform without one.
    virtual QString platformDownloadLocation() const;

    // Logical index 0 is the oldest point. The caller guarantees valid indices.
    QPointF pointAt(int seriesIndex, int logicalIndex) const;
    QPointF storedPointAt(const PlotSeries &series, int physicalIndex) const;
    // Every write of a point goes through here; false when the series does not exist or x or
    // y is not finite, and then nothing changed.
    bool appendPointInternal(int seriesIndex, double x, double y, bool markDirty);
    // Returns the point's physical index; the caller increments the count.
    int appendUnlimitedPoint(PlotSeries &series, const QPointF &point);
    void reserveUnlimitedStorage(PlotSeries &series, qsizetype pointCount);
    void clearStorage(PlotSeries &series);
    void markSeriesRenderCacheDirty(PlotSeries *series);

    void resizeYRangeBlocks(PlotSeries &series);
    void ensureYRangeBlockCount(PlotSeries &series, int block);
    void rebuildYRangeBlock(PlotSeries &series, int block) const;
    void updateYRangeBlockAfterWrite(PlotSeries &series, int physicalIndex, bool overwrote, double oldY);
    bool isPhysicalIndexValid(const PlotSeries &series, int physicalIndex) const;
    // Physical indices, end excluded; widens the two values, never resets them.
    void accumulatePhysicalYRange(const PlotSeries &series, int first, int end, double *minimum, double *maximum) const;
    // Logical indices, last excluded; widens the two values, never resets them.
    void seriesYRange(int seriesIndex, int first, int last, double *minimum, double *maximum) const;

    QList<PlotSeries> m_series;
    QList<QRectF> m_legendHitAreas;

private:
    // Slots a storage scheme addresses: the capacity, or the count in unlimited storage.
    int physicalSlotCount(const PlotSeries &series) const;
    // Ring sized to the capacity (or chunk list reserved), head, count, order and blocks reset.
    void resetStorage(PlotSeries &series, qsizetype reserveCount);
    // The implicit "Series 1" for index 0 on a plot without series; false for a missing series.
    bool ensureTargetSeries(int seriesIndex);
    int appendSeriesValues(int seriesIndex, const QList<qreal> &samples);
    // The oldest and newest x over the visible series holding points; false when there is none.
    bool visibleXExtent(double *oldest, double *newest, bool *allOrdered) const;
    void shownXRange(double *minimum, double *maximum) const;
    // The shown x range and the y range shown over it, as the gestures start from.
    void shownRanges(double *xMinimum, double *xMaximum, double *yMinimum, double *yMaximum) const;
    // Logical index of the lowest point of [from, to) whose x is >= x (or > x when strict).
    int lowerBoundX(const PlotSeries &series, int from, int to, double x, bool strict) const;
    double logicalX(const PlotSeries &series, int logicalIndex) const;
    void releaseGestureGrab();

    QTimer *m_redrawTimer = nullptr;
    int m_capacity = 120000;
    int m_refreshRate = 60;
    int m_maximumVisiblePoints = 10000;
    double m_visibleSpan = 9999.0;
    double m_xMinimum = 0.0;
    double m_xMaximum = 9999.0;
    double m_yMinimum = -1.0;
    double m_yMaximum = 1.0;
    bool m_autoScroll = true;
    bool m_autoYRange = true;
    bool m_gridVisible = true;
    bool m_fillVisible = true;
    bool m_pointsVisible = false;
    bool m_crosshairVisible = true;
    bool m_legendVisible = true;
    bool m_valueTagsVisible = true;
    bool m_redrawPending = false;
    QColor m_curveColor;
    std::function<QString(double)> m_crosshairXFormatter;
    std::function<QString(double)> m_xAxisFormatter;

    struct InteractionState {
        bool panning = false;
        bool zoomPending = false;
        bool zoomDragging = false;
        bool suppressNextContextMenu = false;
        bool hoverActive = false;
        QPointF hoverPosition;
        QPointF panPressPosition;
        QPointF zoomPressPosition;
        double panStartXMinimum = 0.0;
        double panStartXMaximum = 0.0;
        double panStartYMinimum = 0.0;
        double panStartYMaximum = 0.0;
        double zoomAnchorX = 0.0;
        double zoomAnchorY = 0.0;
        double zoomStartXMinimum = 0.0;
        double zoomStartXMaximum = 0.0;
        double zoomStartYMinimum = 0.0;
        double zoomStartYMaximum = 0.0;
    };
    InteractionState m_interaction;
    // The inside of the plot area as last painted, and what it showed: reused while that stays.
    QImage m_plotLayer;
    QByteArray m_plotLayerKey;
    // The panel and the plot area's frame as last drawn, and their colours and size.
    QImage m_backgroundLayer;
    QByteArray m_backgroundLayerKey;
    // The row colours of the fills of the last paint, each after the key of its gradient.
    QList<QPair<QByteArray, QList<QRgb>>> m_fillRowColors;
    // The legend's label widths as last measured, for these labels in this font at this height:
    // measuring shapes each label again.
    QFont m_legendWidthFont;
    double m_legendWidthHeight = 0.0;
    QStringList m_legendWidthLabels;
    QList<double> m_legendWidths;
};

} // namespace LumoraQt
