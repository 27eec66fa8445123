// The real-time chart's cursor read-out, saving the whole recording and the comparison curves
// loaded from such files.

#include "widgets/charts/realtime_chart.h"

#include "core/pointmap/chart_file.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/label/label.h"
#include "runtime/app_dialog.h"
#include "widgets/chart_header.h"
#include "widgets/chart_plot.h"
#include "widgets/file_dialogs.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace tmsl {

namespace {

// Below 2^53, so every whole number up to the limit is exact as a double.
constexpr double kCursorLimit = 1.0e15;

// Translations must keep the "*.json" pattern: onSaveClicked looks for it in the chosen filter.
QString chartFileFilter()
{
    return translated("CSV文件 (*.csv);;JSON文件 (*.json)");
}

} // namespace

void RealtimeChartWidget::onCursorMoved(double x)
{
    // Stays set until the cursor is cleared, so that each refresh goes on showing cursor values.
    m_cursorShown = true;
    m_cursorPosition = x;
    showCursorValues();
}

void RealtimeChartWidget::onCursorCleared()
{
    m_cursorShown = false;
    showRunState();
    // Brings the live values back at once, without waiting for the next sample to cause a refresh.
    showLiveValues();
}

void RealtimeChartWidget::showCursorValues()
{
    // Halves go to the even neighbour; the position is kept far inside the 64-bit range, so that
    // the window start added to it cannot overflow.
    const double rounded = std::nearbyint(std::clamp(m_cursorPosition, -kCursorLimit, kCursorLimit));
    const qint64 x = std::isfinite(rounded) ? qint64(rounded) : -1;
    showStatus(translated("游标: x=%1").arg(x));
    QStringList texts;
    for (int i = 0; i < m_curves.size(); ++i) {
        const ChartHistory *curveHistory = history(i);
        const QList<double> tail = curveHistory ? curveHistory->tail(m_displayPoints) : QList<double>();
        // For curves x is a place in the displayed tail and not a sample number; past the tail's
        // end or below 0 the entry shows "--".
        texts.append(x >= 0 && x < tail.size() ? shortNumberText(tail.at(x)) : QStringLiteral("--"));
    }
    // References are indexed by sample number: with the window starting at 300, x 20 reads value
    // 320, the one refresh draws there.
    showValues(texts, windowStart() + x);
}

void RealtimeChartWidget::onSaveClicked()
{
    QString chosenFilter;
    const FileDialogs &dialogs = fileDialogs();
    if (!dialogs.saveFileNameWithFilter)
        return;
    QString name = dialogs.saveFileNameWithFilter(visibleWindow(this), translated("保存完整曲线数据"), QString(),
                                                  chartFileFilter(), &chosenFilter);
    if (name.isEmpty())
        return;
    // "run" becomes "run.json" or "run.csv" by the filter, but "run.v2" already has a suffix and
    // stays as typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += chosenFilter.contains(QLatin1StringView("*.json")) ? QStringLiteral(".json") : QStringLiteral(".csv");
    saveHistory(name);
}

bool RealtimeChartWidget::saveHistory(const QString &path)
{
    QStringList names;
    for (const Curve &curve : std::as_const(m_curves))
        names.append(curve.name);
    QList<ChartHistory *> histories;
    // Borrowed for the call only, in the order of the names, so that each column gets its own
    // curve's name.
    for (const auto &curveHistory : m_histories)
        histories.append(curveHistory.get());
    // Written through an atomic save file: a failure leaves no partial file and an existing one
    // as it was.
    QString error;
    if (saveChartFile(path, names, histories, &error))
        return true;
    if (error.isEmpty())
        error = translated("无法读取曲线历史");
    showStatus(translated("保存失败: %1").arg(error));
    return false;
}

void RealtimeChartWidget::onLoadClicked()
{
    const FileDialogs &dialogs = fileDialogs();
    if (!dialogs.openFileName)
        return;
    const QString name =
        dialogs.openFileName(visibleWindow(this), translated("加载对比曲线"), QString(), chartFileFilter());
    if (!name.isEmpty())
        loadReference(name);
}

// Reads into local lists first and touches the references only after everything succeeded. The
// error text decides the outcome, so a failure that left it empty is given a general one.
bool RealtimeChartWidget::loadReference(const QString &path)
{
    QString error;
    QStringList names;
    QList<QList<double>> columns;
    // Refuses oversized files before reading them, instead of reading any file whole.
    const std::optional<QByteArray> bytes = readChartFileBytes(path, &error);
    if (bytes && !readChartFile(*bytes, chartFileFormat(path), names, columns, &error) && error.isEmpty())
        error = translated("无法读取");
    if (!bytes && error.isEmpty())
        error = translated("无法读取");
    if (!error.isEmpty()) {
        showStatus(translated("加载失败: %1").arg(error));
        return false;
    }
    clearReference();
    const QString base = QFileInfo(path).completeBaseName();
    // "Speed" from "run1.csv" becomes "Speed（run1）". A name without a column gets no values and
    // shows "--".
    for (int i = 0; i < names.size(); ++i)
        m_references.append(Reference{translated("%1（%2）").arg(names.at(i), base),
                                      i < columns.size() ? columns.at(i) : QList<double>()});
    m_clearReferenceButton->show();
    // Ends in refresh, which cuts the new references to the window and gives them the colours
    // after the curves'.
    applyTheme();
    return true;
}

void RealtimeChartWidget::onClearReferenceClicked()
{
    clearReference();
    // clearReference does not redraw by itself; its other callers refresh later on.
    refresh();
}

void RealtimeChartWidget::clearReference()
{
    m_references.clear();
    // The flags go by index, so the next file's references would otherwise start hidden where
    // these were.
    m_plot->overlayHidden.clear();
    // Only the widths past the curves' entries are dropped; the curves keep theirs.
    if (m_header->widths.size() > m_curves.size())
        m_header->widths.resize(m_curves.size());
    m_header->updateGeometry();
    m_clearReferenceButton->hide();
}

} // namespace tmsl
