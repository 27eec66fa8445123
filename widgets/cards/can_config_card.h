// The CAN connection card: one channel driven by the card's own controls, or up to eight
// sub-channels ("CAN0" to "CAN7") each opened on its own, with adapter discovery on a worker
// thread, the adapter-specific face and the traffic counters.
#pragma once

#include "core/can/can_channels.h"
#include "core/can/can_settings.h"
#include "widgets/cards/link_cards.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QHideEvent;
class QTimer;

namespace LumoraQt {
class EditableComboBox;
class PushButton;
} // namespace LumoraQt

namespace tmsl {

class CanConfigCardWidget;
class CanLink;

// What one adapter discovery found; filled on the worker thread, read on the GUI thread after it
// has finished.
struct CanDiscoveryResult {
    QList<CanChannel> channels;
    QStringList models;
    QString error;
};

// Lists the adapter's channels (or, for "ZLG", the detected models) into the result; runs on a
// worker thread and may block. Replaceable so that tests can hold a discovery open.
using CanDiscoveryLister = std::function<void(const QString &adapter, CanDiscoveryResult &result)>;
// Installs a lister (an empty one restores the default) and returns the previous one.
CanDiscoveryLister setCanDiscoveryLister(CanDiscoveryLister lister);

// Opens the channels dialog of a multi-channel card without blocking and returns it; the channel
// views install it. Without one the management button opens nothing.
using CanChannelsDialogOpener = QDialog *(*)(CanConfigCardWidget *card);
void setCanChannelsDialogOpener(CanChannelsDialogOpener opener);

// "500k", "500k/2M FD", "500k/2M FD · J1939": the rates and transport of a channel's settings.
QString canChannelRateText(const CanSettings &settings);

class CanConfigCardWidget : public LinkCardBase {
    Q_OBJECT
public:
    struct ChannelSession {
        CanLink *link = nullptr;
        // The last error the link reported while not connected.
        QString error;
    };

    explicit CanConfigCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~CanConfigCardWidget() override;

    Link *currentLink() const override;

    CanSettings settings() const;
    // The opened settings of a connected channel, else the resolved ones; settings() for an index
    // outside the channels in use.
    CanSettings channelSettings(int index) const;
    // 0 not connected, 1 connecting, 2 connected, 3 disconnecting, 4 failed.
    int channelState(int index) const;
    QString channelError(int index) const;
    bool canConnectChannel(int index) const;
    void connectChannel(int index);
    void disconnectChannel(int index);
    void toggleConnection();
    bool hasActiveChannel() const;
    // Empty on success, else why nothing changed. Lasts until the card is detached.
    QString setChannelParameters(int index, const CanChannelTarget &entry);
    QString absoluteDbcPath(const QString &path) const;
    void setFieldsEnabled(bool enabled);
    void closeChannelManager();

    void updateAdapterUi();
    void resetAdapterOptions(bool fromProperties);
    void resetSamplePointOptions();
    void refreshChannels(bool force);
    void showConnection();
    void showChannels();
    void rebuildChannelOverview();
    QString channelStatusText(int index, bool withLoad) const;
    void showCounters(const QString &text);
    void showFailure(const QString &text);
    void showTimingCalculator();

    // Read access for the channels dialog, tests, the gallery and the benchmark.
    bool isMultiChannel() const { return !channelsInUse.isEmpty(); }
    const QList<CanChannelTarget> &configuredChannels() const { return configured; }
    const QList<CanChannelTarget> &channels() const { return channelsInUse; }
    const QList<CanChannel> &discoveredChannels() const { return discovered; }
    const QList<ChannelSession> &channelSessions() const { return sessions; }
    CanLink *singleCanLink() const { return singleLink; }
    bool isDiscoveryRunning() const { return discoveryRunning; }
    int discoveryGeneration() const { return generation; }
    const QString &lastFailureText() const { return lastFailure; }
    QDialog *channelManager() const { return manager; }
    QTimer *refreshTimerObject() const { return refreshTimer; }
    QString hintText() const;
    LumoraQt::ComboBox *adapterChoice() const { return adapterCombo; }
    LumoraQt::ComboBox *zlgModelChoice() const { return zlgModelCombo; }
    LumoraQt::ComboBox *deviceIndexChoice() const { return deviceIndexCombo; }
    LumoraQt::ComboBox *zlgChannelChoice() const { return zlgChannelCombo; }
    LumoraQt::EditableComboBox *channelEditor() const { return channelEdit; }
    LumoraQt::ToolButton *searchButtonWidget() const { return searchButton; }
    LumoraQt::ToolButton *detectButtonWidget() const { return detectButton; }
    LumoraQt::ComboBox *bitrateChoice() const { return bitrateCombo; }
    LumoraQt::ComboBox *samplePointChoice() const { return samplePointCombo; }
    LumoraQt::CheckBox *fdCheckBox() const { return fdCheck; }
    LumoraQt::ComboBox *dataBitrateChoice() const { return dataBitrateCombo; }
    LumoraQt::ComboBox *dataSamplePointChoice() const { return dataSamplePointCombo; }
    LumoraQt::ComboBox *transportChoice() const { return transportCombo; }
    LumoraQt::ComboBox *isoTpRoleChoice() const { return isoTpRoleCombo; }
    LumoraQt::EditableComboBox *localAddressChoice() const { return localAddressCombo; }
    LumoraQt::LineEdit *customTimingEditor() const { return customTimingEdit; }
    LumoraQt::PushButton *calculatorButtonWidget() const { return calculatorButton; }
    LumoraQt::CaptionLabel *hintLabelWidget() const { return hintLabel; }
    LumoraQt::CaptionLabel *countersLabelWidget() const { return countersLabel; }
    QWidget *channelOverviewWidget() const { return overview; }
    QWidget *managementRowWidget() const { return managementRow; }
    LumoraQt::PushButton *manageChannelsButton() const { return manageButton; }
    QWidget *channelRowWidget() const { return channelRow; }
    QWidget *channelContainerWidget() const { return channelContainer; }
    QWidget *zlgDeviceRowWidget() const { return zlgDeviceRow; }
    QWidget *bitrateRowWidget() const { return bitrateRow; }
    QWidget *dataRowWidget() const { return dataRow; }
    QWidget *transportRowWidget() const { return transportRow; }
    QWidget *customTimingRowWidget() const { return customTimingRow; }
    // The caption of a field row ("波特率", "数据域", "多帧", "自定义", the hint, "通道"); null when
    // the row is not laid out.
    QWidget *fieldCaption(const QString &row) const;

Q_SIGNALS:
    void channelsChanged();

protected:
    void hideEvent(QHideEvent *event) override;
    void apply() override;
    void onAttached() override;
    void onDetached() override;

private:
    bool validSession(int index) const { return index >= 0 && index < sessions.size(); }
    bool isCompact() const;
    void createLinks();
    void dropLinks();
    void onSingleConnectedChanged(bool isConnected);
    void onSingleLifecycle();
    void onSingleError(const QString &text);
    void onChannelError(int index, const QString &text);
    void openChannelManager();
    void finishDiscovery(int capturedGeneration, const QString &adapter, const QString &typed, bool typedWasItem,
                         bool force, const CanDiscoveryResult &result);
    QString computeHint(const CanSettings &current, const CanAdapter::Caps &caps, bool replacesNominal,
                        bool replacesData);
    void setLabelText(LumoraQt::CaptionLabel *label, const QString &text, const QString &toolTip);

    QList<CanChannelTarget> configured;
    QList<CanChannelTarget> channelsInUse;
    QList<ChannelSession> sessions;
    CanLink *singleLink = nullptr;
    QString lastFailure;
    QList<CanChannel> discovered;
    int generation = 0;
    bool discoveryRunning = false;
    QPointer<QDialog> manager;
    QTimer *refreshTimer = nullptr;
    QList<QPair<LumoraQt::CaptionLabel *, LumoraQt::CaptionLabel *>> overviewLabels;
    int plainButtonWidth = 0;
    int multiButtonWidth = 0;

    LumoraQt::ComboBox *adapterCombo = nullptr;
    LumoraQt::ComboBox *zlgModelCombo = nullptr;
    LumoraQt::ToolButton *detectButton = nullptr;
    QWidget *adapterRow = nullptr;
    LumoraQt::EditableComboBox *channelEdit = nullptr;
    LumoraQt::ToolButton *searchButton = nullptr;
    QWidget *channelRow = nullptr;
    LumoraQt::ComboBox *deviceIndexCombo = nullptr;
    LumoraQt::ComboBox *zlgChannelCombo = nullptr;
    QWidget *zlgChannelCaption = nullptr;
    QWidget *zlgDeviceRow = nullptr;
    QWidget *channelContainer = nullptr;
    LumoraQt::ComboBox *bitrateCombo = nullptr;
    LumoraQt::ComboBox *samplePointCombo = nullptr;
    QWidget *samplePointCaption = nullptr;
    QWidget *bitrateRow = nullptr;
    LumoraQt::CheckBox *fdCheck = nullptr;
    LumoraQt::ComboBox *dataBitrateCombo = nullptr;
    LumoraQt::ComboBox *dataSamplePointCombo = nullptr;
    QWidget *dataSamplePointCaption = nullptr;
    QWidget *dataRow = nullptr;
    LumoraQt::ComboBox *transportCombo = nullptr;
    LumoraQt::ComboBox *isoTpRoleCombo = nullptr;
    LumoraQt::EditableComboBox *localAddressCombo = nullptr;
    QWidget *transportRow = nullptr;
    LumoraQt::LineEdit *customTimingEdit = nullptr;
    LumoraQt::PushButton *calculatorButton = nullptr;
    QWidget *customTimingRow = nullptr;
    LumoraQt::CaptionLabel *hintLabel = nullptr;
    LumoraQt::CaptionLabel *countersLabel = nullptr;
    QWidget *overview = nullptr;
    QWidget *managementRow = nullptr;
    LumoraQt::PushButton *manageButton = nullptr;
    QPointer<QWidget> bitrateCaption;
    QPointer<QWidget> dataCaption;
    QPointer<QWidget> transportCaption;
    QPointer<QWidget> customCaption;
    QPointer<QWidget> hintCaption;
    QPointer<QWidget> channelCaption;
    QPointer<QDialog> calculator;
};

} // namespace tmsl
