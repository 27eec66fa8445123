/*
 * Turns bound readings into recorded samples and draws their newest window at a limited rate. A
 * reading passes through receiveCurve, the curve's routed state, updateCurve and appendSample into
 * the history of the same index, which only starts a timer; refresh later copies the histories'
 * tails to the plot and the header. The curve, history and plot series lists run in parallel, and
 * rebuildCurves brings them back in line after the curves change. References take the positions
 * after the curves, for colours as well as for header entries.
 */
#include "widgets/charts/realtime_chart.h"

#include "core/catalog/chart_curves.h"
#include "core/catalog/widget_tree.h"
#include "core/pointmap/chart_history.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "runtime/layer_repaint.h"
#include "runtime/runtime_context.h"
#include "widgets/chart_header.h"
#include "widgets/chart_plot.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tmsl {

namespace {

// Made once: a temporary of each would be built and destroyed for every sample of every curve.
const QDateTime kCurveNoTime;
const QString kCurveNoText;

// The finite number of a reading that holds a double or an integer in place, as bindingFloat
// reads it; nothing for every other reading, which then goes the general way.
Q_ALWAYS_INLINE std::optional<double> plainCurveNumber(const QVariant &value)
{
    const QVariant::Private &reading = value.data_ptr();
    // These tests must come first: an empty variant has no type interface to ask below, and a
    // shared one keeps its value elsewhere than in place.
    if (reading.is_shared || reading.is_null || reading.packedType == 0)
        return std::nullopt;
    switch (reading.typeInterface()->typeId.loadRelaxed()) {
    case QMetaType::Double: {
        const double number = reading.get<double>();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    case QMetaType::LongLong:
        // Integers beyond 2^53 lose their last digits here: 9007199254740993 becomes
        // 9007199254740992.
        return double(reading.get<qlonglong>());
    case QMetaType::Int:
        return double(reading.get<int>());
    default:
        return std::nullopt;
    }
}

LumoraQt::ToolButton *chartRowButton(LumoraQt::LumoraIcon icon, const QString &tip, QWidget *parent)
{
    auto *button = new LumoraQt::ToolButton(LumoraQt::icon(icon, LumoraQt::Theme::Auto), parent);
    button->setAccessibleName(tip);
    lumoraToolTip(button, tip);
    return button;
}

} // namespace

// Builds the header, the plot and the control row without any curve; apply fills them in. The
// connections come last because their handlers reach the header, the plot, the status label and
// the timer, which must all exist by then.
RealtimeChartWidget::RealtimeChartWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_header = new ChartHeader(this);
    m_plot = new ChartPlot(this);
    // The chart's refresh paces the plot already: its repaint comes at once, within the refresh,
    // and not from the plot's own timer a moment later, where the canvas could not take it.
    m_plot->setRefreshRate(0);
    layout->addWidget(m_header, 0);
    layout->addWidget(m_plot, 1);

    m_header->onToggle = [this](int pos) { toggleCurve(pos); };
    m_plot->cursorMoved = [this](double x) { onCursorMoved(x); };
    m_plot->cursorCleared = [this] { onCursorCleared(); };

    auto *row = new QHBoxLayout;
    row->setContentsMargins(4, 2, 4, 0);
    row->setSpacing(6);
    row->addWidget(new LumoraQt::BodyLabel(translated("显示点数"), this));
    m_displayPointsEdit = new LumoraQt::LineEdit(this);
    m_displayPointsEdit->setObjectName(QStringLiteral("chartDisplayPoints"));
    m_displayPointsEdit->setAccessibleName(translated("显示点数"));
    m_displayPointsEdit->setFixedWidth(80);
    row->addWidget(m_displayPointsEdit);
    m_statusLabel = new LumoraQt::CaptionLabel(translated("实时"), this);
    m_statusLabel->setObjectName(QStringLiteral("chartStatus"));
    // File and history errors are shown as they are, never as markup.
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setTextColor(QColor(QStringLiteral("#0078d4")), QColor(QStringLiteral("#4aa3df")));
    m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // An explicit minimum replaces the one derived from the text, so a long error message cannot
    // force the whole chart wider. It is 1 because Qt's layouts take 0 as not set.
    m_statusLabel->setMinimumWidth(1);
    row->addWidget(m_statusLabel);
    row->addStretch();
    m_pauseButton = chartRowButton(LumoraQt::LumoraIcon::Pause, translated("暂停刷新"), this);
    m_pauseButton->setObjectName(QStringLiteral("chartPause"));
    m_pauseButton->setCheckable(true);
    row->addWidget(m_pauseButton);
    auto *clearButton = chartRowButton(LumoraQt::LumoraIcon::Delete, translated("清空曲线"), this);
    clearButton->setObjectName(QStringLiteral("chartClear"));
    row->addWidget(clearButton);
    auto *saveButton = chartRowButton(LumoraQt::LumoraIcon::Save, translated("保存完整曲线数据"), this);
    saveButton->setObjectName(QStringLiteral("chartSave"));
    row->addWidget(saveButton);
    auto *loadButton = chartRowButton(LumoraQt::LumoraIcon::Folder, translated("加载对比曲线"), this);
    loadButton->setObjectName(QStringLiteral("chartLoad"));
    row->addWidget(loadButton);
    m_clearReferenceButton = chartRowButton(LumoraQt::LumoraIcon::Broom, translated("清除对比"), this);
    m_clearReferenceButton->setObjectName(QStringLiteral("chartClearReference"));
    m_clearReferenceButton->hide();
    row->addWidget(m_clearReferenceButton);
    layout->addLayout(row);

    m_refreshTimer = new QTimer(this);
    // One shot for each burst: the first sample starts the interval, and those arriving before it
    // ends share a single redraw, about 30 a second at most.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kRefreshIntervalMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &RealtimeChartWidget::refresh);

    connect(m_pauseButton, &QAbstractButton::toggled, this, &RealtimeChartWidget::onPauseToggled);
    connect(clearButton, &QAbstractButton::clicked, this, &RealtimeChartWidget::onClearClicked);
    connect(m_displayPointsEdit, &QLineEdit::editingFinished, this, &RealtimeChartWidget::onDisplayPointsEdited);
    connect(saveButton, &QAbstractButton::clicked, this, &RealtimeChartWidget::onSaveClicked);
    connect(loadButton, &QAbstractButton::clicked, this, &RealtimeChartWidget::onLoadClicked);
    connect(m_clearReferenceButton, &QAbstractButton::clicked, this, &RealtimeChartWidget::onClearReferenceClicked);
    connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::effectiveThemeChanged, this,
            &RealtimeChartWidget::applyTheme);
}

RealtimeChartWidget::~RealtimeChartWidget()
{
    // Done here and not left to the base destructor: the histories and child widgets still exist,
    // and virtual calls still reach this class's overrides.
    detach();
}

// The order matters: the display points must be set and m_curves replaced before rebuildCurves,
// which sizes the histories by the curves and ends in a refresh that reads both.
void RealtimeChartWidget::apply()
{
    m_header->title = text("title");
    m_header->updateGeometry();
    m_header->update();
    setDisplayPoints(integer("displayPoints"));
    m_curves = curvesFromProperties(properties());
    rebuildCurves();
    // While running, fresh bindings would otherwise read from no source or the wrong one until the
    // next run.
    if (context())
        resolveAndRegister();
}

QList<RealtimeChartWidget::Curve> RealtimeChartWidget::curvesFromProperties(const QJsonObject &properties)
{
    const QString type = QStringLiteral("RealtimeChart");
    const int n = chartCurveCount(type, properties);
    QList<Curve> curves;
    curves.reserve(n);
    for (int i = 0; i < n; ++i) {
        Curve curve;
        // The curve's binding is wrapped in a small widget object of its own, as fromWidget reads
        // a widget's type and binding and not one entry of a curve list.
        curve.binding = BindingEntry::fromWidget(
            QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("binding"), chartCurveBinding(properties, i)}});
        curve.name = chartCurveName(properties, i);
        curves.append(std::move(curve));
    }
    return curves;
}

QString RealtimeChartWidget::shortNumberText(double value)
{
    // Trailing zeros are dropped: 2.50 gives "2.5", while 12345.6 gives "1.235e+04".
    return QString::number(value, 'g', 4);
}

// Fits histories, plot series and header to m_curves. Histories are matched by index alone and
// keep their samples: going from three curves to two drops the third recording, and the first two
// go on even if their bindings changed.
void RealtimeChartWidget::rebuildCurves()
{
    clearReference();
    while (m_histories.size() > size_t(m_curves.size()))
        m_histories.pop_back();
    // The tail length equals the largest display count, so even the widest window can be filled
    // from the samples a history keeps in memory.
    while (m_histories.size() < size_t(m_curves.size()))
        m_histories.push_back(std::make_unique<ChartHistory>(kHistoryTail));
    m_plot->clearSeries();
    for (int i = 0; i < m_curves.size(); ++i)
        m_plot->addSeries(m_curves.at(i).name, chartSeriesColor(i));
    m_header->widths.clear();
    m_header->updateGeometry();
    m_cursorShown = false;
    m_plot->hideCursor();
    showStatus(translated("实时"));
    // Also redraws, as applyTheme ends in refresh; the new series would otherwise stay empty until
    // the next sample.
    applyTheme();
}

void RealtimeChartWidget::setDisplayPoints(int points)
{
    // The edit shows the clamped number, so typing 5 turns into 10. Setting the text from code
    // does not emit editingFinished, so this cannot call itself again through
    // onDisplayPointsEdited.
    m_displayPoints = std::clamp(points, kMinimumDisplayPoints, kMaximumDisplayPoints);
    m_displayPointsEdit->setText(QString::number(m_displayPoints));
    m_plot->setCapacity(m_displayPoints);
}

qint64 RealtimeChartWidget::windowStart() const
{
    qint64 longest = 0;
    for (const auto &history : m_histories)
        longest = std::max(longest, history->count());
    // With 500 and 350 samples and 200 display points the window starts at sample 300; with 120
    // samples at most it starts at 0.
    return std::max<qint64>(0, longest - m_displayPoints);
}

// Null for an index without a history. The pointer stays owned by m_histories and must not be kept
// across rebuildCurves, which may destroy the history.
ChartHistory *RealtimeChartWidget::history(int i) const
{
    return i >= 0 && size_t(i) < m_histories.size() ? m_histories.at(size_t(i)).get() : nullptr;
}

void RealtimeChartWidget::showStatus(const QString &text)
{
    m_statusLabel->setText(text);
}

void RealtimeChartWidget::showRunState()
{
    showStatus(m_paused ? translated("已暂停") : translated("实时"));
}

void RealtimeChartWidget::startRefresh()
{
    // Starting a running QTimer begins its interval anew, so samples coming faster than the
    // interval would put off the redraw for as long as they kept coming.
    if (!m_refreshTimer->isActive())
        m_refreshTimer->start();
}

void RealtimeChartWidget::receiveCurve(int i, const QVariant &value, const DataSource &source)
{
    // Negative means not read yet: a reading that comes alone gets a receive time of its own.
    qint64 receivedAtMs = -1;
    receiveCurve(i, value, source, receivedAtMs);
}

void RealtimeChartWidget::receiveCurve(int i, const QVariant &value, const DataSource &source, qint64 &receivedAtMs)
{
    if (i < 0 || i >= m_curves.size() || !m_curves.at(i).binding)
        return;
    const BindingEntry &binding = *m_curves.at(i).binding;
    // A blank expression, spaces included, leaves a plain number as it is, so the general
    // conversion can be skipped. Everything else, a number that is not finite included, still goes
    // through chartSample below.
    std::optional<double> v = QStringView(binding.expression).trimmed().isEmpty() ? plainCurveNumber(value)
                                                                                  : std::nullopt;
    if (!v)
        v = binding.chartSample(value);
    if (!v)
        return;
    if (receivedAtMs < 0)
        receivedAtMs = steadyClockMs();
    RoutedSample &routed = m_curves[i].routed;
    // In place, and read without a copy while the held sample is the effective one.
    routed.update(QVariant(*v), source, kCurveNoTime, DataQuality::Valid, kCurveNoText, receivedAtMs);
    if (const DataPointSample *held = routed.heldAsIs())
        updateCurve(i, *held);
    else
        updateCurve(i, routed.sample());
}

void RealtimeChartWidget::updateCurve(int i, const DataPointSample &sample)
{
    if (i < 0 || i >= m_curves.size())
        return;
    // Kept before it is overwritten, for the comparison at the end: of two samples in a row with
    // the same bad quality, only the first asks for a redraw.
    const DataQuality old = m_curves.at(i).quality;
    m_curves[i].quality = sample.quality;
    if (sample.quality == DataQuality::Valid) {
        // A curve's own samples hold doubles, read in place.
        const QVariant::Private &held = sample.value.data_ptr();
        // The same order of tests as in plainCurveNumber: the type may be read only once the
        // variant is known to hold something in place.
        if (!held.is_shared && !held.is_null && held.packedType != 0
            && held.typeInterface()->typeId.loadRelaxed() == QMetaType::Double) {
            appendSample(i, held.get<double>());
            return;
        }
        bool ok = false;
        const double value = sample.value.toDouble(&ok);
        // A valid sample that is no number, such as the text "abc", records nothing, though its
        // quality has been taken already.
        if (ok)
            appendSample(i, value);
        return;
    }
    if (sample.quality != old)
        startRefresh();
}

void RealtimeChartWidget::appendSample(int i, double x)
{
    // Samples arriving during a pause are lost to the recording and leave no gap in the numbering:
    // if sample 99 was the last before the pause, the first one after it becomes number 100. The
    // quality is still followed, as updateCurve sets it before coming here.
    if (m_paused || i < 0 || size_t(i) >= m_histories.size())
        return;
    QString error;
    if (m_histories.at(size_t(i))->append(x, &error)) {
        startRefresh();
        return;
    }
    if (!error.isEmpty())
        showStatus(translated("记录失败: %1").arg(error));
}

void RealtimeChartWidget::refresh()
{
    // Other methods call refresh directly too; a redraw still pending would only repeat this one.
    m_refreshTimer->stop();
    QList<QList<double>> tails;
    tails.reserve(qsizetype(m_histories.size()));
    for (const auto &history : m_histories)
        tails.append(history->tail(m_displayPoints));
    const qint64 start = windowStart();
    QList<QList<double>> slices;
    QList<QColor> colors;
    for (int r = 0; r < m_references.size(); ++r) {
        const QList<double> &values = m_references.at(r).values;
        // With a start of 300 and 200 display points, a reference of 450 values gives its values
        // 300 to 449, and one of 250 values an empty list. The empty list is still appended, so
        // that index r means the same reference in slices, colours and overlayHidden. The
        // comparison also keeps the cast within qsizetype.
        slices.append(start < values.size() ? values.mid(qsizetype(start), m_displayPoints) : QList<double>());
        colors.append(chartSeriesColor(int(m_curves.size()) + r));
    }
    // The plot and the values over it change with every refresh: the canvas may repaint them
    // alone, over what is below them.
    changeLayer(m_plot, [&] {
        // Copied and not moved like the two lists below, because setSamples still reads tails.
        m_plot->seriesValues = tails;
        m_plot->overlayValues = std::move(slices);
        m_plot->overlayColors = std::move(colors);
        const int shown = std::min(m_plot->seriesCount(), int(tails.size()));
        for (int i = 0; i < shown; ++i)
            m_plot->setSamples(i, tails.at(i));
        m_plot->fitView();
    });
    changeLayer(m_header, [this] {
        // With the cursor standing still the window moves on under it, so its values are read
        // again on every refresh.
        if (m_cursorShown)
            showCursorValues();
        else
            showLiveValues();
    });
}

void RealtimeChartWidget::showLiveValues()
{
    QStringList texts;
    qint64 longest = 0;
    for (int i = 0; i < m_curves.size(); ++i) {
        const ChartHistory *curveHistory = history(i);
        if (curveHistory)
            longest = std::max(longest, curveHistory->count());
        const DataQuality quality = m_curves.at(i).quality;
        // Relies on the numeric order of DataQuality: from Old upwards the quality's text replaces
        // the number, below it the last recorded value stays.
        if (qint32(quality) >= qint32(DataQuality::Old)) {
            texts.append(dataQualityText(quality));
            continue;
        }
        const std::optional<double> last = curveHistory ? curveHistory->last() : std::nullopt;
        texts.append(last ? shortNumberText(*last) : QStringLiteral("--"));
    }
    // References are read at the newest sample number of the longest curve: with 500 and 350
    // samples that is 499. Without curves or samples the index is -1 and they show "--".
    showValues(texts, m_curves.isEmpty() ? -1 : longest - 1);
}

// Curves come first and references after them; toggleCurve counts on this order to tell from a
// position which one is meant.
void RealtimeChartWidget::showValues(const QStringList &texts, qint64 index)
{
    QList<ChartHeader::Entry> entries;
    for (int i = 0; i < texts.size(); ++i) {
        ChartHeader::Entry entry;
        entry.name = i < m_curves.size() ? m_curves.at(i).name : QString();
        entry.value = texts.at(i);
        entry.color = chartSeriesColor(i);
        entry.visible = m_plot->isSeriesVisible(i);
        entries.append(entry);
    }
    for (int r = 0; r < m_references.size(); ++r) {
        const Reference &reference = m_references.at(r);
        ChartHeader::Entry entry;
        entry.name = reference.name;
        entry.value = index >= 0 && index < reference.values.size() ? shortNumberText(reference.values.at(index))
                                                                     : QStringLiteral("--");
        entry.color = chartSeriesColor(int(m_curves.size()) + r);
        entry.dashed = true;
        // overlayHidden grows only when a reference is toggled, so a missing flag means visible.
        entry.visible = !(r < m_plot->overlayHidden.size() && m_plot->overlayHidden.at(r));
        entries.append(entry);
    }
    m_header->setEntries(entries);
}

void RealtimeChartWidget::toggleCurve(int pos)
{
    if (pos < 0)
        return;
    const int series = m_plot->seriesCount();
    if (pos < series) {
        const bool visible = !m_plot->isSeriesVisible(pos);
        m_plot->setSeriesVisible(pos, visible);
        saveViewPreference(QStringLiteral("visibleCurve%1").arg(pos), visible);
    } else {
        // With three curves, position 4 is reference 1. If overlayHidden is still empty, two flags
        // are appended and the second is flipped, leaving false, true.
        const int r = pos - series;
        while (m_plot->overlayHidden.size() <= r)
            m_plot->overlayHidden.append(false);
        m_plot->overlayHidden[r] = !m_plot->overlayHidden.at(r);
        m_plot->fitView();
    }
    refresh();
}

void RealtimeChartWidget::applyTheme()
{
    m_header->textColor = isDarkTheme() ? QColor(QStringLiteral("#e5e5e5")) : QColor(QStringLiteral("#202020"));
    m_header->update();
    for (int i = 0; i < m_plot->seriesCount(); ++i)
        m_plot->setSeriesColor(i, chartSeriesColor(i));
    // Needed for the colours as well: those of the overlays and the header entries are set only
    // while refreshing.
    refresh();
}

// Pausing stops the recording in appendSample, not the redraws, so the cursor, toggles and
// references keep working. The icon and tip name what the next click will do.
void RealtimeChartWidget::onPauseToggled(bool checked)
{
    m_paused = checked;
    m_pauseButton->setIcon(
        LumoraQt::icon(checked ? LumoraQt::LumoraIcon::Play : LumoraQt::LumoraIcon::Pause, LumoraQt::Theme::Auto));
    lumoraToolTip(m_pauseButton, checked ? translated("恢复实时") : translated("暂停刷新"));
    // While the cursor is shown the status belongs to its position; onCursorCleared brings the run
    // state back.
    if (!m_cursorShown)
        showRunState();
}

void RealtimeChartWidget::onClearClicked()
{
    for (const auto &history : m_histories)
        history->clear();
    // Must be reset before refresh, which chooses between cursor and live values by it. References
    // and the pause stay as they are.
    m_cursorShown = false;
    m_plot->hideCursor();
    showRunState();
    refresh();
}

void RealtimeChartWidget::onDisplayPointsEdited()
{
    bool ok = false;
    // Base 10 refuses "0x40"; text that is no number or too large for an int also fails, and the
    // edit then goes back to the number in force.
    const int value = m_displayPointsEdit->text().trimmed().toInt(&ok, 10);
    if (!ok) {
        setDisplayPoints(m_displayPoints);
    } else {
        setDisplayPoints(value);
        // Stores the clamped number and not the typed one: 5 is remembered as 10.
        saveViewPreference(QStringLiteral("displayPoints"), m_displayPoints);
    }
    refresh();
}

void RealtimeChartWidget::onDetached()
{
    if (RuntimeContext *runtime = context()) {
        // Empty lists replace the needs registered for this widget, so none of its curves is named
        // there any more.
        runtime->setCurveNeeds(this, {});
        runtime->setS7CurveNeeds(this, {});
    }
    // The samples go with the detaching, so a recording has to be saved before it.
    for (const auto &history : m_histories)
        history->clear();
    refresh();
}

} // namespace tmsl
