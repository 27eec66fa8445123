#pragma once

// The CAN monitor: the CAN traffic of the route's CAN links as a summary by identifier or as a
// rolling log, with a filter line, pause, clear, inspection, CSV export and an automatic CSV
// capture that keeps recording whatever the display shows. On the design canvas an inert face.

#include "core/can/can_frame.h"
#include "core/protocol/data_source.h"
#include "runtime/hmi_widget.h"

#include <QHash>
#include <QModelIndex>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class QFileDialog;
class QTimer;

namespace LumoraQt {
class CheckBox;
class ComboBox;
class LineEdit;
class SpinBox;
class TableView;
class ToolButton;
} // namespace LumoraQt

namespace tmsl {

class CanLink;
class CanMonitorModel;
class CanMonitorProxy;
class CanRecorder;
class CanSignalSet;

class CanMonitorWidget : public HmiWidget {
    Q_OBJECT
public:
    static constexpr int RefreshIntervalMs = 100;

    explicit CanMonitorWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    // Stops the recorder before anything else goes, so the capture closes its files in order.
    ~CanMonitorWidget() override;

    // The periodic refresh: shows the queued frames, freezing the log view first when the row at
    // its top would otherwise be dropped.
    void refreshRows();
    // No rows, nothing queued, numbering from 1 again; ends a frozen view.
    void clearRows();
    void updateDisplayMode();
    // An invalid query never blocks filtering: the proxy takes the terms that parsed.
    void updateFilter();

    // Coalesces: any number of calls before the posted step runs give one layout.
    void scheduleViewLayout();
    // Whether any row height changed.
    bool fitRowHeights();
    // Ends a frozen view: the table shows the live model again.
    void showLiveLog();
    // How far the row's top lies above the viewport's top; 0 for an invalid index.
    int logTopOffset(const QModelIndex &index) const;
    // Scrolls the row back to the top at that offset; nothing for an invalid index.
    void restoreLogTop(const QModelIndex &index, int offset);

    // The capture folder resolved against the asset folder; empty without one.
    QString recordingDirectory() const;
    // Only while attached with auto-save on and no dialog open, and when forced or without a
    // folder: a window-modal folder dialog that returns at once. A cancel that leaves no folder
    // switches auto-save off; the same folder again keeps the capture running.
    void chooseRecordingDirectory(bool force);
    // "打开保存目录" and "更换保存目录…" below the folder button.
    void showRecordingDirectoryMenu();
    // Starts a new capture (ending a running one) when attached, auto-save is on and a folder is
    // set; otherwise stops.
    void updateRecording();
    void updateRecordingControls();

    // Asks for a file ("can-messages.csv"; ".csv" added unless present in any case) and saves;
    // a failure is notified while attached.
    void chooseExportFile();
    // Writes the rows the table shows (with a frozen view: the live rows the filter accepts) as
    // CSV, atomically. False with the reason in error (may be null); the target is then as it was.
    bool saveCsv(const QString &path, QString *error);

    // Read access for the run's owner and tests.
    CanMonitorModel *liveModel() const { return model; }
    CanMonitorModel *frozenView() const { return frozenModel; }
    CanMonitorProxy *proxyModel() const { return proxy; }
    CanRecorder *captureRecorder() const { return recorder; }
    // The folder dialog while one is open.
    QFileDialog *openFolderDialog() const;
    QTimer *refreshTimerObject() const { return refreshTimer; }
    const QString &captureFolder() const { return captureDirectory; }
    bool isPaused() const { return paused; }
    bool isFollowing() const { return following; }

protected:
    void apply() override;
    void onAttached() override;
    void onDetached() override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyRowLimit(int value);
    // Widths from the sample texts, except for the columns the operator sized.
    void fitColumns();
    // After a reset of the table's model: the hidden columns and the widths again.
    void restoreColumns();
    // Columns 7 and 8 (period and count) are hidden in the log view.
    void showViewColumns();
    void updateInspectButton();
    void layoutView();
    void freezeView();
    void inspectRow(const QModelIndex &proxyIndex);
    void showTableMenu(const QPoint &position);
    void onLinkConnected(CanLink *link);
    void onCanFrames(CanLink *link, const QList<CanFrame> &frames, bool sent, const DataSource &source);
    void onLinkDisconnected();
    void onRecorderFailed(const QString &message, quint64 unconfirmedFrames, bool stopped);
    void onVerticalScroll(int value);
    bool isLogView() const;
    // The model the proxy shows: the frozen one while the view is frozen.
    CanMonitorModel *shownModel() const;

    QWidget *filterBar = nullptr;
    LumoraQt::LineEdit *idFilter = nullptr;
    LumoraQt::ComboBox *typeFilter = nullptr;
    LumoraQt::ComboBox *displayModeBox = nullptr;
    LumoraQt::SpinBox *maxRowsBox = nullptr;
    LumoraQt::CheckBox *autoScrollBox = nullptr;
    LumoraQt::ToolButton *pauseButton = nullptr;
    LumoraQt::TableView *table = nullptr;
    CanRecorder *recorder = nullptr;
    LumoraQt::CheckBox *autoSaveBox = nullptr;
    LumoraQt::ToolButton *folderButton = nullptr;
    QWidget *rowsPerFileRow = nullptr;
    LumoraQt::SpinBox *rowsPerFileBox = nullptr;
    QString captureDirectory;
    QPointer<QFileDialog> folderDialog;
    CanMonitorModel *model = nullptr;
    CanMonitorModel *frozenModel = nullptr;
    CanMonitorProxy *proxy = nullptr;
    bool paused = false;
    bool layoutPending = false;
    bool adjusting = false;
    bool fittingColumns = false;
    std::array<bool, 12> userSizedColumns{};
    std::array<int, 12> userColumnWidths{};
    LumoraQt::ToolButton *inspectButton = nullptr;
    bool following = true;
    QTimer *refreshTimer = nullptr;
    // Heights of wrapped cells by column, width and text; emptied when fonts or widths change.
    QHash<QString, int> cellHeights;
};

} // namespace tmsl
