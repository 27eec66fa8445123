#pragma once

// The digital timing chart: the logic levels of up to 32 channels over a sliding time window. The
// channels come either from the widget's own bound value read as a bit word through a bit profile,
// or from one binding per channel (CAN signals, project data points).

#include "core/logic/binding.h"
#include "core/pointmap/chart_history.h"
#include "runtime/hmi_widget.h"
#include "runtime/project_data.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace LumoraQt {
class CaptionLabel;
class ComboBox;
class PushButton;
class StrongBodyLabel;
class ToolButton;
} // namespace LumoraQt

namespace tmsl {

class DigitalTimingPlot;
struct CanFrame;

class DigitalTimingChartWidget : public HmiWidget {
    Q_OBJECT
public:
    struct Input {
        std::optional<BindingEntry> binding; // only when built and its route resolved
        RoutedSample routed;
    };

    explicit DigitalTimingChartWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~DigitalTimingChartWidget() override;

    // Seconds since the run clock started; 0 before.
    double elapsed() const;
    void refresh();
    void updateRefreshTimer();
    // Clamps to 1 … 3600 and shows it in the window box; the preference is not written.
    void setWindowSeconds(int seconds);
    void editWindow();
    void returnToLive();
    void updateRuntimeState();

    void setBitProfiles(const QJsonObject &profiles);
    QJsonObject bitProfile() const;
    // The value as a bit word of channelCount bits; none for booleans, non-numbers, negatives,
    // fractions and values too large.
    std::optional<quint16> word(const QVariant &value) const;
    QString channelPreference() const;
    QJsonArray channelDefinitions() const;
    QJsonArray displayedChannels() const;
    void updateChannels();
    void selectChannels();
    void bindChannels();
    void appendSample(const TimingSample &sample);
    void updatePointChannels(const Message &values);
    void updateReadout();
    // Channel mode: high for exactly 1, low for exactly 0 after the conversion, else unknown.
    static std::optional<bool> levelOf(const BindingEntry &binding, const QVariant &value);
    void onCanFrame(const CanFrame &frame, const Message &message, const DataSource &source);
    void onStreamClosed(const DataSource &source);
    bool channelMode() const;

    // The file side: the export menu, the full export, recordings and the automatic export.
    void showExportMenu();
    // Writes the whole run (format from the name) through an atomic save file.
    bool saveHistory(const QString &path, QString *error = nullptr) const;
    // Reads a recording and shows it; the chart keeps what it showed on failure.
    bool loadHistory(const QString &path, QString *error = nullptr);
    void openRecording();
    void startAutoExport();
    void flushAutoExport();
    void stopAutoExport();
    void writeAutoExport(const QByteArray &bytes);
    void autoExportFailed(const QString &reason);
    void openExportDirectory();
    // Attached to a running project.
    bool running() const;
    // "timing-<local time>-<8 hex digits>.csv" for a new automatic export file.
    static QString autoExportFileName();

    // Names the automatic export files; autoExportFileName when empty (tests fix the name).
    std::function<QString()> autoExportNamer;

    DigitalTimingPlot *plot = nullptr;
    LumoraQt::StrongBodyLabel *titleLabel = nullptr;
    LumoraQt::CaptionLabel *readoutLabel = nullptr;
    LumoraQt::ComboBox *windowBox = nullptr;
    LumoraQt::PushButton *channelsButton = nullptr;
    LumoraQt::PushButton *followButton = nullptr;
    LumoraQt::ToolButton *exportButton = nullptr;
    LumoraQt::ToolButton *importButton = nullptr;
    QJsonObject bitProfiles;
    QElapsedTimer clock;
    QTimer refreshTimer;
    TimingChartHistory history;
    bool historyFailed = false;
    int windowSeconds = 10;
    int customWindowIndex = -1;
    QStringList channelNames;
    QString recordingName;
    quint32 recordingChannelMask = 0xFFFFFFFFu;
    QFile autoExportFile;
    QTimer autoExportFlushTimer;
    QString exportDirectory;
    bool autoExport = false;
    qsizetype autoExportColumns = 0;
    std::vector<Input> inputs;
    quint32 channelMask = 0xFFFFFFFFu;
    int channelCount = 8;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override;
    void apply() override;
    void onAttached() override;
    void onDetached() override;
    void bindingStatusChanged(BindingStatus status) override;

private:
    void onWindowPicked(int index);
    void onFollowClicked();
    void onThemeChanged();
    TimingSample nextSample() const;
    // A row for the present moment: elapsed() with the newest live levels.
    QByteArray presentRow() const;
    // Through the attached context only; nothing when there is none.
    void notifyFailure(const QString &title, const QString &text);
    void setChannelLevel(TimingSample &sample, int n, const DataPointSample &routed) const;

    // A CAN frame that only confirmed the levels its channels held, so that an equal frame from
    // the same source (a cyclic frame repeating its payload) confirms them again without being
    // decoded channel by channel. Cleared whenever the channels or their routed state change.
    struct RepeatedCanFrame {
        bool valid = false;
        quint32 id = 0;
        bool extended = false;
        bool isoTp = false;
        quint16 transportFrames = 0;
        QByteArray data;
        DataSource source;
        quint32 channels = 0; // the channels the frame set
        TimingLevels levels;  // their levels, in those bits
    };
    bool repeatsCanFrame(const CanFrame &frame, const DataSource &source) const;
    RepeatedCanFrame repeatedCanFrame;
};

} // namespace tmsl
