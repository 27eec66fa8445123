#pragma once

// The driver of one channel of a ZLG USB CAN adapter, through the zlgcan library loaded at run
// time (never linked). Channels of one adapter opened by different cards share one opened device,
// opened with the first channel and closed with the last. The driver factory of this platform does
// not make it; it is built whole for the platforms that have the library.

#include "comm/can/can_polling_backend.h"
#include "comm/can/zlg_api.h"
#include "core/can/can_settings.h"
#include "core/can/zlg_tables.h"

#include <QSet>
#include <QString>

#include <map>

namespace tmsl {

class ZlgBackend : public CanPollingBackend {
    Q_OBJECT
public:
    // One opened adapter and the channel indexes in use on it.
    struct SharedDevice {
        ZlgApi::DeviceHandle device = nullptr;
        QSet<int> channels;
    };

    ZlgBackend();
    // Closes the channel (and the device with its last channel).
    ~ZlgBackend() override;

    // Opens the channel of settings.zlgModel / zlgDeviceIndex / zlgChannel with the channel timing
    // of the model, listen-only and termination as asked, and starts the poll thread. Loads the
    // library first (once per process). Any failure leaves the driver closed and the shared device
    // as it was, or closed when this driver was its only user. A refused termination setting does
    // not fail: it arrives once through sendFailed after the open.
    bool open(const CanSettings &settings, QString *error = nullptr) override;
    // Stops the poll thread, resets the channel and gives it back; harmless when nothing is open.
    void close() override;
    bool isOpen() const override { return m_channel != nullptr; }
    // "<model> #<device> CAN<channel> @ <timing label>", with " 只听" for listen-only; kept by close.
    QString description() const override { return m_description; }

    // The capability record of the adapter kind "ZLG" for a model.
    static CanAdapter::Caps caps(QStringView model);

    // The process-wide table of shared devices, keyed by device type × 2^32 + device index; only
    // touched under zlg::lifecycleMutex().
    static std::map<quint64, SharedDevice> &openDevices();

protected:
    // At most 100 classic and, on CAN FD models, 100 FD records per call, each receive waiting at
    // most 10 ms; error-marked records are skipped. An invalid count from the library is a
    // breakdown ("ZLG %1 返回无效接收数量 %2，通道可能已断开；已停止接收").
    bool readFrames(QList<CanFrame> &frames, QString *error = nullptr) override;
    // Refuses payloads the records cannot carry (over 8 bytes classic, 64 FD).
    bool writeFrame(const CanFrame &frame, QString *error = nullptr) override;
    CanBusState readBusState() override;
    // Resets and restarts the channel.
    bool recoverBus(QString *error = nullptr) override;

    // Gives this driver's channel back to its shared device, closing the device with its last
    // channel; clears the device handle. Under the lifecycle mutex.
    void releaseDevice();

private:
    bool openLocked(const CanSettings &settings, QString *error);
    quint64 deviceKey() const;

    const zlg::Model *m_model = nullptr;
    ZlgApi::DeviceHandle m_device = nullptr;
    ZlgApi::ChannelHandle m_channel = nullptr;
    int m_deviceIndex = 0;
    int m_channelIndex = 0;
    QString m_description;
};

} // namespace tmsl
