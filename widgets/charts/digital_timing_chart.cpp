/*
 * Builds the timing chart's header and plot and moves them between three states: a still preview
 * without a runtime context, a live run, and a loaded recording. apply fills the preview;
 * onAttached starts the clock, restores the view preferences and sets up channel bindings or bit
 * profiles; onDetached empties everything again. In between, updateRuntimeState follows the
 * runtime's active flag, and a 40 ms timer advances the plot to elapsed(). plot->recording decides
 * whether the header's controls act on the recording or on the live view. Code that changes a
 * condition of the refresh timer has to call updateRefreshTimer afterwards.
 */
#include "widgets/charts/digital_timing_chart.h"

#include "core/diagnostics/project_diagnostics.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "runtime/runtime_context.h"
#include "widgets/charts/digital_timing_widget.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tmsl {

namespace {

// Each value must be above 0, since 0 is the item data of the custom entry. The constructor
// selects 10, which matches the initial windowSeconds.
constexpr int kWindowPresets[] = {2, 5, 10, 30, 60, 120};

QString secondsText(int seconds)
{
    return translated("%1 秒").arg(seconds);
}

} // namespace

DigitalTimingChartWidget::DigitalTimingChartWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    plot = new DigitalTimingPlot(this);
    titleLabel = new LumoraQt::StrongBodyLabel(this);
    // A child of the plot, not of the widget: the inner layout below lays it over the plot's lower
    // edge.
    readoutLabel = new LumoraQt::CaptionLabel(plot);
    windowBox = new LumoraQt::ComboBox(this);
    channelsButton = new LumoraQt::PushButton(translated("通道"), this);
    followButton = new LumoraQt::PushButton(this);
    exportButton = new LumoraQt::ToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Save, LumoraQt::Theme::Auto), this);
    importButton = new LumoraQt::ToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Folder, LumoraQt::Theme::Auto), this);
    // Project and file text, never markup.
    titleLabel->setTextFormat(Qt::PlainText);
    readoutLabel->setTextFormat(Qt::PlainText);

    auto *layout = new QVBoxLayout(this);
    // Keeps the layout from forcing a minimum size on the widget, which may be made smaller than
    // its header.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    // Ignoring the label's size hint lets a long title be cut off instead of pushing the buttons
    // out.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(titleLabel, 1);
    header->addWidget(windowBox);
    header->addWidget(channelsButton);
    header->addWidget(followButton);
    header->addWidget(exportButton);
    header->addWidget(importButton);
    layout->addLayout(header);
    layout->addWidget(plot, 1);
    auto *inner = new QVBoxLayout(plot);
    inner->setContentsMargins(6, 0, 6, 1);
    inner->addStretch();
    inner->addWidget(readoutLabel);

    windowBox->setObjectName(QStringLiteral("timingWindow"));
    windowBox->setAccessibleName(translated("时间窗"));
    for (int seconds : kWindowPresets)
        windowBox->addItem(secondsText(seconds), QIcon(), seconds);
    windowBox->addItem(translated("自定义…"), QIcon(), 0);
    // Selected before the signal is connected, so building the box does not run onWindowPicked and
    // write the preference.
    windowBox->setCurrentIndex(windowBox->findData(10));

    followButton->setObjectName(QStringLiteral("timingFollow"));
    exportButton->setObjectName(QStringLiteral("timingExport"));
    exportButton->setAccessibleName(translated("导出时序数据"));
    lumoraToolTip(exportButton, translated("导出时序数据"));
    exportButton->setEnabled(false);
    importButton->setObjectName(QStringLiteral("timingImport"));
    importButton->setAccessibleName(translated("导入时序数据"));
    lumoraToolTip(importButton, translated("导入时序数据"));
    importButton->setEnabled(false);
    plot->setObjectName(QStringLiteral("digitalTimingPlot"));
    plot->setAccessibleName(translated("数字时序图"));
    readoutLabel->setObjectName(QStringLiteral("timingReadout"));

    // 25 refreshes a second; the automatic export is flushed once a second.
    refreshTimer.setInterval(40);
    autoExportFlushTimer.setInterval(1000);

    connect(&refreshTimer, &QTimer::timeout, this, &DigitalTimingChartWidget::refresh);
    connect(&autoExportFlushTimer, &QTimer::timeout, this, &DigitalTimingChartWidget::flushAutoExport);
    connect(windowBox, &LumoraQt::ComboBox::currentIndexChanged, this, &DigitalTimingChartWidget::onWindowPicked);
    connect(channelsButton, &QAbstractButton::clicked, this, &DigitalTimingChartWidget::selectChannels);
    connect(followButton, &QAbstractButton::clicked, this, &DigitalTimingChartWidget::onFollowClicked);
    connect(exportButton, &QAbstractButton::clicked, this, &DigitalTimingChartWidget::showExportMenu);
    connect(importButton, &QAbstractButton::clicked, this, &DigitalTimingChartWidget::openRecording);
    plot->viewChanged = [this] { updateReadout(); };
    connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::effectiveThemeChanged, this,
            &DigitalTimingChartWidget::onThemeChanged);
    updateReadout();
}

DigitalTimingChartWidget::~DigitalTimingChartWidget()
{
    // The plot calls back into this widget; it must not once the widget is half gone.
    plot->viewChanged = nullptr;
    // Done here while the object is still of this class: virtual calls made from the base
    // destructor would no longer reach its overrides.
    detach();
}

bool DigitalTimingChartWidget::channelMode() const
{
    return TimingSource::usesChannels(properties());
}

double DigitalTimingChartWidget::elapsed() const
{
    // Reading a QElapsedTimer that was never started is undefined, hence the check. 2,500,000,000
    // ns gives 2.5 s.
    return clock.isValid() ? double(clock.nsecsElapsed()) / 1e9 : 0.0;
}

void DigitalTimingChartWidget::refresh()
{
    plot->advance(elapsed());
}

void DigitalTimingChartWidget::updateRefreshTimer()
{
    RuntimeContext *runtime = context();
    // The timer runs only while there is live data that someone can see. The direct refresh brings
    // the plot up to date at once instead of one interval later.
    if (runtime && runtime->isActive() && isVisible() && !plot->samples.empty() && !plot->recording) {
        refresh();
        refreshTimer.start();
    } else {
        refreshTimer.stop();
    }
}

void DigitalTimingChartWidget::showEvent(QShowEvent *event)
{
    HmiWidget::showEvent(event);
    updateRefreshTimer();
}

void DigitalTimingChartWidget::hideEvent(QHideEvent *event)
{
    // The clock runs on while the widget is hidden, so the refresh from showEvent jumps straight
    // to the present time.
    refreshTimer.stop();
    HmiWidget::hideEvent(event);
}

void DigitalTimingChartWidget::onWindowPicked(int index)
{
    const int seconds = windowBox->itemData(index).toInt();
    // A preset or the inserted custom length carries its seconds; the entry that opens the dialog
    // carries 0.
    if (seconds > 0) {
        setWindowSeconds(seconds);
        saveViewPreference(QStringLiteral("timingWindow"), windowSeconds);
        return;
    }
    {
        // The box goes back to the window in force before the dialog opens, so cancelling needs no
        // undo. The blocker keeps this from calling the slot again.
        const QSignalBlocker blocker(windowBox);
        windowBox->setCurrentIndex(windowBox->findData(windowSeconds));
    }
    // After the drop-down has closed.
    QMetaObject::invokeMethod(this, &DigitalTimingChartWidget::editWindow, Qt::QueuedConnection);
}

void DigitalTimingChartWidget::setWindowSeconds(int seconds)
{
    windowSeconds = std::clamp(seconds, 1, 3600);
    {
        // Without the blocker, selecting the entry would re-enter onWindowPicked, which calls this
        // method and writes the preference.
        const QSignalBlocker blocker(windowBox);
        const QString label = secondsText(windowSeconds);
        // A length without an entry gets one extra entry, reused from then on. The first time, 45
        // goes in at index 6, ahead of the entry with data 0, which moves to 7; a later 90
        // rewrites index 6.
        if (windowBox->findData(windowSeconds) < 0) {
            if (customWindowIndex < 0) {
                customWindowIndex = windowBox->findData(0);
                windowBox->insertItem(customWindowIndex, label, QIcon(), windowSeconds);
            } else {
                windowBox->setItemText(customWindowIndex, label);
                windowBox->setItemData(customWindowIndex, windowSeconds);
            }
        }
        windowBox->setCurrentIndex(windowBox->findData(windowSeconds));
    }
    plot->windowLength = windowSeconds;
    // A recording only gets the new length and is not made to follow, whereas a live or preview
    // plot goes back to following.
    if (plot->recording) {
        plot->updateRange(windowSeconds);
        plot->update();
    } else {
        plot->setFollowing(true);
    }
    updateReadout();
    // Without a context no clock drives the plot, so its time is set to the window's length, which
    // puts time 0 at the start of the window.
    if (!context())
        plot->advance(windowSeconds);
}

void DigitalTimingChartWidget::editWindow()
{
    // The dialog sits on the window, not on this widget, which may be gone after the loop.
    const QPointer<DigitalTimingChartWidget> self(this);
    // The dialog's parent window can be destroyed during exec and take the dialog with it, so the
    // pointer has to notice that.
    QPointer<AppDialog> dialog = new AppDialog(translated("自定义时间窗"), visibleWindow(this));
    dialog->setPreferredSize(QSize(390, 205));
    auto *spin = new LumoraQt::SpinBox(dialog->widget());
    spin->setObjectName(QStringLiteral("timingWindowSeconds"));
    spin->setAccessibleName(translated("时间窗（秒）"));
    spin->setRange(1, 3600);
    spin->setSuffix(translated(" 秒"));
    spin->setValue(windowSeconds);
    dialog->viewLayout()->addWidget(spin);
    const int result = dialog->exec();
    // Read before the delete, because the spin box belongs to the dialog and goes with it.
    const int value = dialog ? spin->value() : 0;
    delete dialog.data();
    if (!self || result != QDialog::Accepted)
        return;
    setWindowSeconds(value);
    // Stores the member, which setWindowSeconds has clamped, not the raw value.
    saveViewPreference(QStringLiteral("timingWindow"), windowSeconds);
}

void DigitalTimingChartWidget::onFollowClicked()
{
    if (plot->recording) {
        returnToLive();
        return;
    }
    // Toggles: a paused plot starts following, a following one pauses.
    plot->setFollowing(plot->paused);
}

void DigitalTimingChartWidget::onThemeChanged()
{
    if (plot->recording || channelMode())
        updateChannels();
}

void DigitalTimingChartWidget::apply()
{
    QString title = text("title");
    if (title.isEmpty())
        title = translated("数字时序图");
    titleLabel->setText(title);
    titleLabel->setVisible(flag("showTitle"));
    setAccessibleName(title);
    const bool showValue = flag("showValue");
    readoutLabel->setVisible(showValue);
    plot->setValueTagsVisible(showValue);
    updateChannels();
    // With a context the samples belong to the run, so a property change must not clear them; the
    // rest builds the preview only.
    if (context())
        return;
    plot->samples.clear();
    plot->presentTime = 0.0;
    plot->setFollowing(true);
    if (!channelMode()) {
        if (const std::optional<quint16> w = word(prop("value").toVariant())) {
            TimingSample sample;
            sample.levels.high = *w;
            // Marks the low channelCount bits as known: 8 channels give 256 − 1 = 0xFF. The shift
            // needs a count below 32.
            sample.levels.known = (quint32(1) << channelCount) - 1;
            plot->append(sample);
        }
    }
    plot->advance(windowSeconds);
}

void DigitalTimingChartWidget::onAttached()
{
    RuntimeContext *runtime = context();
    // Restarted for every attachment, together with the emptied samples, so that sample times and
    // presentTime both count from 0.
    clock.start();
    plot->samples.clear();
    plot->presentTime = 0.0;
    plot->setFollowing(true);
    // The stored number goes through the clamp, so a preference outside 1 to 3600 cannot reach the
    // plot.
    setWindowSeconds(viewPreference(QStringLiteral("timingWindow"), windowSeconds).toInt());
    exportDirectory = viewPreference(QStringLiteral("timingExportDirectory"), QString()).toString();
    // Automatic export stays off without a directory to write to, even if the preference says on.
    autoExport = viewPreference(QStringLiteral("timingAutoExport"), false).toBool() && !exportDirectory.isEmpty();
    const bool channels = channelMode();
    // The timingBoundChannels value decides only the low 16 channels; the upper 16 start shown. A
    // stored 0x0003 gives 0xFFFF0003.
    const quint32 fallback =
        channels ? viewPreference(QStringLiteral("timingBoundChannels"), 0xFFFFu).toUInt() | 0xFFFF0000u : 0xFFFFFFFFu;
    channelMask = viewPreference(channelPreference(), fallback).toUInt();
    if (!runtime)
        return;
    if (channels) {
        updateChannels();
        bindChannels();
    } else {
        setBitProfiles(runtime->bitProfiles());
        keepConnection(connect(runtime, &RuntimeContext::bitProfilesChanged, this, [this] {
            // The context is asked for again at each signal, so the handler does nothing once the
            // widget has none.
            if (RuntimeContext *current = context())
                setBitProfiles(current->bitProfiles());
        }));
    }
    keepConnection(connect(runtime, &RuntimeContext::activeChanged, this, [this] { updateRuntimeState(); }));
    // activeChanged reports changes only; a runtime that is already active is picked up by this
    // call.
    updateRuntimeState();
}

void DigitalTimingChartWidget::updateRuntimeState()
{
    RuntimeContext *runtime = context();
    if (!runtime)
        return;
    if (runtime->isActive()) {
        // Export stays disabled while a recording is shown; returnToLive enables it again if the
        // run is still active.
        exportButton->setEnabled(!plot->recording);
        importButton->setEnabled(true);
        updatePointChannels(runtime->projectData()->values());
        if (autoExport)
            startAutoExport();
    } else {
        exportButton->setEnabled(false);
        importButton->setEnabled(false);
        stopAutoExport();
        if (!plot->samples.empty()) {
            // Marks the stop in the trace with a sample in which no level is set.
            TimingSample sample;
            sample.time = elapsed();
            appendSample(sample);
        }
        // Values routed before the stop must not count in the next run. The remembered frame goes
        // with them, or an equal frame later would confirm levels that have been dropped.
        for (Input &input : inputs)
            input.routed = RoutedSample();
        repeatedCanFrame.valid = false;
    }
    // Last, because it tests the samples and the active state handled above.
    updateRefreshTimer();
}

void DigitalTimingChartWidget::returnToLive()
{
    recordingName.clear();
    // updateRefreshTimer keeps the timer off during a recording, so the live time is caught up
    // before the plot switches back.
    plot->advance(elapsed());
    plot->setRecording(std::nullopt);
    RuntimeContext *runtime = context();
    exportButton->setEnabled(runtime && runtime->isActive());
    updateChannels();
    // Has to follow setRecording, since the timer does not start while a recording is set.
    updateRefreshTimer();
}

void DigitalTimingChartWidget::onDetached()
{
    // The export ends first, while the inputs and the history are still there.
    stopAutoExport();
    refreshTimer.stop();
    exportButton->setEnabled(false);
    importButton->setEnabled(false);
    inputs.clear();
    repeatedCanFrame.valid = false;
    recordingName.clear();
    plot->setRecording(std::nullopt);
    plot->samples.clear();
    plot->presentTime = 0.0;
    plot->setFollowing(true);
    // The history and its failure mark are reset together, so a failure in one run does not carry
    // over to the next.
    history.clear();
    historyFailed = false;
}

} // namespace tmsl
