#pragma once

// The live chart: up to eight curves, each fed by its own reading binding from any source a binding
// can name, drawn against the sample number. Every sample goes to the curve's history (newest
// samples in memory, all of them in a temporary file), so the whole recording can be saved; files
// saved before can be loaded back as dashed comparison curves.

#include "core/logic/binding.h"
#include "runtime/hmi_widget.h"
#include "runtime/project_data.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace LumoraQt {
class CaptionLabel;
class LineEdit;
class ToolButton;
} // namespace LumoraQt

namespace tmsl {

class CanLink;
class ChartHeader;
class ChartHistory;
class ChartPlot;
class Link;
struct CanFrame;
struct ModbusBlock;
namespace S7 {
struct Sample;
}

class RealtimeChartWidget : public HmiWidget {
    Q_OBJECT
public:
    struct Curve {
        QString name;
        std::optional<BindingEntry> binding; // none without a usable binding or an unresolved source
        RoutedSample routed;
        DataQuality quality = DataQuality::Waiting;
    };

    // A comparison curve: values[k] belongs to sample number k.
    struct Reference {
        QString name;
        QList<double> values;
    };

    static constexpr int kHistoryTail = 10000;
    static constexpr int kMinimumDisplayPoints = 10;
    static constexpr int kMaximumDisplayPoints = 10000;
    static constexpr int kRefreshIntervalMs = 33;

    explicit RealtimeChartWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~RealtimeChartWidget() override;

    // 1 to 8 curves with fresh, unresolved bindings.
    static QList<Curve> curvesFromProperties(const QJsonObject &properties);
    // Four significant digits; fixed from exponent -4 to 3, otherwise scientific ("1.235e+05").
    static QString shortNumberText(double value);

    // Clamps to 10 … 10000 and sets the edit and the plot's capacity.
    void setDisplayPoints(int points);
    // The largest history count less the display points, at least 0: the sample number that x 0 of
    // the longest curve (and of every reference) stands for.
    qint64 windowStart() const;

    // Converts the value with curve i's expression (no finite number: nothing changes) and feeds it
    // to the curve's routed state; the effective sample goes on to updateCurve.
    void receiveCurve(int i, const QVariant &value, const DataSource &source);
    // Takes the sample's quality; a valid sample is recorded, another quality only redraws.
    void updateCurve(int i, const DataPointSample &sample);
    // Records x in history i unless paused; a file error shows "记录失败: %1", a value that is not
    // finite is dropped silently. Starts the redraw timer unless it runs.
    void appendSample(int i, double x);

    // Hands the plot every curve's newest samples and the references' slices of the same window,
    // fits the view and fills the header.
    void refresh();
    // The header with each curve's newest value or its quality text.
    void showLiveValues();
    // The header with the curves' texts and every reference's value at sample number index.
    void showValues(const QStringList &texts, qint64 index);
    // Shows or hides header entry pos: a curve (remembered as a view preference) or a reference.
    void toggleCurve(int pos);
    void applyTheme();

    // The header with the values under the cursor; the status shows its x.
    void showCursorValues();
    // Writes every recorded sample of every curve (CSV, or JSON for a ".json" name) atomically.
    // False with "保存失败: %1" in the status; an existing file then stays as it was.
    bool saveHistory(const QString &path);
    // Replaces the references with the channels of a chart file. False with "加载失败: %1" in the
    // status; the references then stay as they were.
    bool loadReference(const QString &path);
    void clearReference();

    // The handlers of the row's controls and the plot's cursor.
    void onPauseToggled(bool checked);
    void onClearClicked();
    void onDisplayPointsEdited();
    void onSaveClicked();
    void onLoadClicked();
    void onClearReferenceClicked();
    void onCursorMoved(double x);
    void onCursorCleared();

    const QList<Curve> &curves() const { return m_curves; }
    ChartHistory *history(int i) const;
    int historyCount() const { return int(m_histories.size()); }
    const QList<Reference> &references() const { return m_references; }
    int displayPoints() const { return m_displayPoints; }
    bool isPaused() const { return m_paused; }
    bool isCursorShown() const { return m_cursorShown; }
    bool hasCanSignalCurve() const { return m_hasCanSignalCurve; }
    ChartHeader *header() const { return m_header; }
    ChartPlot *plot() const { return m_plot; }
    LumoraQt::LineEdit *displayPointsEdit() const { return m_displayPointsEdit; }
    LumoraQt::CaptionLabel *statusLabel() const { return m_statusLabel; }
    LumoraQt::ToolButton *pauseButton() const { return m_pauseButton; }
    LumoraQt::ToolButton *clearReferenceButton() const { return m_clearReferenceButton; }
    QTimer *refreshTimer() const { return m_refreshTimer; }

protected:
    void apply() override;
    void onAttached() override;
    void onDetached() override;

private:
    // receiveCurve with the receive time of the record: read at the first curve that takes a
    // number (receivedAtMs negative), then the same for the record's other curves.
    void receiveCurve(int i, const QVariant &value, const DataSource &source, qint64 &receivedAtMs);
    void rebuildCurves();
    // Resolves the sources of the curves' bindings (quality 6 when one fails) and registers the
    // Modbus and S7 reads they need with the context.
    void resolveAndRegister();
    void showStatus(const QString &text);
    void showRunState();
    void startRefresh();

    void onValuesChanged(const Message &values);
    void onMessage(const Message &message, const DataSource &source);
    void onRaw(const QByteArray &bytes, const DataSource &source);
    void onCanFrames(CanLink *link, const QList<CanFrame> &frames, bool sent, const DataSource &source);
    void onS7Sample(const S7::Sample &sample);
    void onModbusUnavailable(const Link &link, const QString &endpoint, const ModbusBlock &block, int fallbackSlave);
    void onStreamClosed(const DataSource &source);
    void onActiveChanged(bool active);
    // The curves whose bindings take decoded records from the source as far as the source tells
    // (bit i for curve i), found once for a run of records from one source.
    quint32 messageCurves(const DataSource &source);

    QList<Curve> m_curves;
    // The source messageCurves answered for last, in texts of its own, and its answer.
    struct MessageRoute {
        MessageRoute() = default;
        bool valid = false;
        QString linkId;
        QString endpoint;
        QString deviceIdentity;
        quint32 curves = 0;
    };
    MessageRoute m_messageRoute;
    std::vector<std::unique_ptr<ChartHistory>> m_histories;
    QList<Reference> m_references;
    int m_displayPoints = 200;
    bool m_paused = false;
    bool m_cursorShown = false;
    double m_cursorPosition = 0.0;
    bool m_hasCanSignalCurve = false;

    ChartHeader *m_header = nullptr;
    ChartPlot *m_plot = nullptr;
    LumoraQt::LineEdit *m_displayPointsEdit = nullptr;
    LumoraQt::CaptionLabel *m_statusLabel = nullptr;
    LumoraQt::ToolButton *m_pauseButton = nullptr;
    LumoraQt::ToolButton *m_clearReferenceButton = nullptr;
    QTimer *m_refreshTimer = nullptr;
};

} // namespace tmsl
