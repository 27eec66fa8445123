#include "comm/can/zlg_backend.h"

#include "comm/can/zlg_library.h"
#include "comm/can/zlg_timing.h"
#include "core/can/can_frame.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QByteArray>
#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace tmsl {

// A named namespace inside the anonymous one: the layer compiles in unity batches, where another
// vendor driver may use the same helper names ("zlg" itself names the public namespace).
namespace {
namespace zlgdrv {

// Records asked for per receive call and the wait of each call; more frames stay in the adapter
// for the next poll pass.
constexpr std::uint32_t kZlgReceiveBatch = 100;
constexpr int kZlgReceiveWaitMs = 10;
constexpr std::uint32_t kZlgOk = 1;

// Error counters above these put the controller in error passive and error warning.
constexpr int kZlgPassiveCounter = 127;
constexpr int kZlgWarningCounter = 95;

QString invalidCountText(const char *function, std::uint32_t count)
{
    return translated("ZLG %1 返回无效接收数量 %2，通道可能已断开；已停止接收")
        .arg(QLatin1StringView(function))
        .arg(count);
}

std::uint32_t identifierWord(const CanFrame &frame)
{
    return (frame.id & ZlgApi::kIdMask) | (frame.extended ? ZlgApi::kExtendedFlag : 0)
        | (frame.remote ? ZlgApi::kRemoteFlag : 0);
}

void putU32(std::uint8_t *bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = std::uint8_t(value >> (8 * i));
}

// The classic form for timing kinds 0 and 1, the CAN FD form for kind 2.
ZlgApi::InitConfig initRecord(const zlg::Model &model, const zlg::ChannelTiming &timing, bool listenOnly)
{
    ZlgApi::InitConfig record{};
    const std::uint8_t mode = listenOnly ? 1 : 0;
    if (model.timingKind == 2) {
        putU32(record.bytes, 1);
        record.bytes[25] = mode;
        return record;
    }
    putU32(record.bytes + 8, 0xFFFFFFFF);
    if (timing.registerPair) {
        record.bytes[17] = std::uint8_t(*timing.registerPair >> 8);
        record.bytes[18] = std::uint8_t(*timing.registerPair & 0xFF);
    }
    record.bytes[19] = mode;
    return record;
}

// "<channel>/<key>" = value on the device, both in Latin-1.
bool setProperty(ZlgApi::DeviceHandle device, int channel, const QByteArray &key, const QString &value)
{
    const QByteArray path = QByteArray::number(channel) + '/' + key;
    const QByteArray text = value.toLatin1();
    return zlg::api().fn.setValue(device, path.constData(), text.constData()) == kZlgOk;
}

} // namespace zlgdrv
} // namespace

ZlgBackend::ZlgBackend() = default;

ZlgBackend::~ZlgBackend()
{
    close();
}

std::map<quint64, ZlgBackend::SharedDevice> &ZlgBackend::openDevices()
{
    static std::map<quint64, SharedDevice> devices;
    return devices;
}

CanAdapter::Caps ZlgBackend::caps(QStringView model)
{
    return CanAdapter::caps(u"ZLG", model);
}

quint64 ZlgBackend::deviceKey() const
{
    return quint64(m_model->deviceType) << 32 | quint32(m_deviceIndex);
}

bool ZlgBackend::open(const CanSettings &settings, QString *error)
{
    QMutexLocker locker(&zlg::lifecycleMutex());
    close();
    return openLocked(settings, error);
}

bool ZlgBackend::openLocked(const CanSettings &settings, QString *error)
{
    const QString &name = settings.zlgModel;
    const zlg::Model *model = zlg::findModel(name);
    if (!model)
        return fail(error, translated("未知的 ZLG 型号: %1").arg(name));
    // The library takes unsigned numbers; a negative index from a project file would become a
    // huge one.
    if (settings.zlgDeviceIndex < 0 || settings.zlgChannel < 0)
        return fail(error, translated("ZLG 设备号和通道号不能为负数"));
    if (model->channelCount >= 1 && settings.zlgChannel >= model->channelCount)
        return fail(error, translated("%1 只有 %2 路 CAN（通道 0–%3）")
                               .arg(name)
                               .arg(model->channelCount)
                               .arg(model->channelCount - 1));
    if (settings.fd && model->timingKind != 2)
        return fail(error, translated("%1 不支持 CAN FD").arg(name));
    const std::optional<zlg::ChannelTiming> timing = zlg::channelTiming(*model, settings, error);
    if (!timing)
        return false;
    if (!zlg::loadApi(error))
        return false;
    const zlg::ApiFunctions &fn = zlg::api().fn;

    // The shared device: opened by the first channel of the adapter.
    const quint64 key = quint64(model->deviceType) << 32 | quint32(settings.zlgDeviceIndex);
    auto &devices = openDevices();
    SharedDevice &entry = devices[key];
    if (!entry.device) {
        const zlg::KernelDll kernel = zlg::findKernelDll(zlg::api().libraryFolder, name, model->deviceType);
        if (!kernel.error.isEmpty()) {
            devices.erase(key);
            return fail(error, kernel.error);
        }
        if (!kernel.path.isEmpty()) {
            const std::optional<zlg::PeInfo> pe = zlg::readPe(kernel.path);
            if (pe && pe->machine != zlg::kMachineX64) {
                devices.erase(key);
                return fail(error, translated("%1 为 %2，本程序为 %3：kerneldlls 里的文件必须来自接口函数库的 zlgcan_x64 文件夹")
                                       .arg(zlg::shownPath(kernel.path), zlg::machineText(pe->machine),
                                            zlg::machineText(zlg::kMachineX64)));
            }
        }
        const ZlgApi::DeviceHandle device = fn.openDevice(model->deviceType, quint32(settings.zlgDeviceIndex), 0);
        if (!device) {
            devices.erase(key);
            return fail(error, translated("无法打开 %1（设备 %2）：zlgcan.dll 和 %3 都已加载，请检查设备是否已连接、是否被 "
                                          "ZCANPRO 等其他程序占用、驱动是否与这版接口函数库匹配")
                                   .arg(name)
                                   .arg(settings.zlgDeviceIndex)
                                   .arg(zlg::shownPath(kernel.path.isEmpty() ? kernel.name : kernel.path)));
        }
        entry.device = device;
    }
    if (entry.channels.contains(settings.zlgChannel))
        return fail(error, translated("该 ZLG 设备的 CAN 通道已被另一张连接卡使用"));
    entry.channels.insert(settings.zlgChannel);
    m_model = model;
    m_device = entry.device;
    m_deviceIndex = settings.zlgDeviceIndex;
    m_channelIndex = settings.zlgChannel;

    ZlgApi::InitConfig record = zlgdrv::initRecord(*model, *timing, settings.listenOnly);
    for (const zlg::TimingProperty &property : timing->properties) {
        if (!zlgdrv::setProperty(m_device, m_channelIndex, property.key, property.value)) {
            releaseDevice();
            if (!settings.customTiming.trimmed().isEmpty())
                return fail(error, translated("%1 拒绝了自定义位时序，请核对 ZCANPRO 中选择的型号及驱动版本").arg(name));
            return fail(error, translated("%1 拒绝了波特率设置").arg(name));
        }
    }
    m_channel = fn.initCan(m_device, quint32(m_channelIndex), &record);
    if (!m_channel) {
        releaseDevice();
        return fail(error, translated("%1 通道 %2 初始化失败").arg(name).arg(m_channelIndex));
    }
    QStringList warnings;
    if (model->termination
        && !zlgdrv::setProperty(m_device, m_channelIndex, QByteArrayLiteral("initenal_resistance"),
                                settings.termination ? QStringLiteral("1") : QStringLiteral("0")))
        warnings.append(translated("终端电阻设置失败"));
    if (fn.startCan(m_channel) != zlgdrv::kZlgOk) {
        fn.resetCan(m_channel);
        m_channel = nullptr;
        releaseDevice();
        return fail(error, translated("%1 通道 %2 启动失败").arg(name).arg(m_channelIndex));
    }

    m_description = QStringLiteral("%1 #%2 CAN%3 @ %4").arg(name).arg(m_deviceIndex).arg(m_channelIndex).arg(timing->label);
    if (settings.listenOnly)
        m_description += translated(" 只听");
    setAutoRecover(settings.autoRecover);
    startWorker();
    if (!warnings.isEmpty())
        Q_EMIT sendFailed(warnings.join(QStringLiteral("; ")));
    return true;
}

void ZlgBackend::releaseDevice()
{
    QMutexLocker locker(&zlg::lifecycleMutex());
    if (m_device && m_model) {
        auto &devices = openDevices();
        const auto entry = devices.find(deviceKey());
        if (entry != devices.end()) {
            entry->second.channels.remove(m_channelIndex);
            if (entry->second.channels.isEmpty()) {
                zlg::api().fn.closeDevice(entry->second.device);
                devices.erase(entry);
            }
        }
    }
    m_device = nullptr;
}

void ZlgBackend::close()
{
    QMutexLocker locker(&zlg::lifecycleMutex());
    // The poll thread stops first, so the channel handle is never used by two threads at once.
    stopWorker();
    if (m_channel) {
        zlg::api().fn.resetCan(m_channel);
        m_channel = nullptr;
    }
    releaseDevice();
}

bool ZlgBackend::readFrames(QList<CanFrame> &frames, QString *error)
{
    const zlg::ApiFunctions &fn = zlg::api().fn;
    const std::uint32_t waiting = fn.getReceiveNum(m_channel, ZlgApi::kClassicFrames);
    if (waiting == ZlgApi::kInvalidCount)
        return fail(error, zlgdrv::invalidCountText("ZCAN_GetReceiveNum", waiting));
    if (waiting > 0) {
        const std::uint32_t asked = std::min(waiting, zlgdrv::kZlgReceiveBatch);
        ZlgApi::Receive records[zlgdrv::kZlgReceiveBatch] = {};
        const std::uint32_t received = fn.receive(m_channel, records, asked, zlgdrv::kZlgReceiveWaitMs);
        if (received > asked)
            return fail(error, zlgdrv::invalidCountText("ZCAN_Receive", received));
        for (std::uint32_t i = 0; i < received; ++i) {
            const ZlgApi::Receive &record = records[i];
            if (record.id & ZlgApi::kErrorMark)
                continue;
            CanFrame frame;
            frame.id = record.id & ZlgApi::kIdMask;
            frame.extended = record.id & ZlgApi::kExtendedFlag;
            frame.remote = record.id & ZlgApi::kRemoteFlag;
            frame.data = QByteArray(reinterpret_cast<const char *>(record.data), std::min<int>(record.length, 8));
            frames.append(frame);
        }
    }
    if (!m_model || m_model->timingKind != 2)
        return true;

    const std::uint32_t waitingFd = fn.getReceiveNum(m_channel, ZlgApi::kFdFrames);
    if (waitingFd == ZlgApi::kInvalidCount)
        return fail(error, zlgdrv::invalidCountText("ZCAN_GetReceiveNum(FD)", waitingFd));
    if (waitingFd > 0) {
        const std::uint32_t asked = std::min(waitingFd, zlgdrv::kZlgReceiveBatch);
        ZlgApi::ReceiveFd records[zlgdrv::kZlgReceiveBatch] = {};
        const std::uint32_t received = fn.receiveFd(m_channel, records, asked, zlgdrv::kZlgReceiveWaitMs);
        if (received > asked)
            return fail(error, zlgdrv::invalidCountText("ZCAN_ReceiveFD", received));
        for (std::uint32_t i = 0; i < received; ++i) {
            const ZlgApi::ReceiveFd &record = records[i];
            if (record.id & ZlgApi::kErrorMark)
                continue;
            CanFrame frame;
            frame.id = record.id & ZlgApi::kIdMask;
            frame.extended = record.id & ZlgApi::kExtendedFlag;
            frame.fd = true;
            frame.bitrateSwitch = record.flags & ZlgApi::kFdBitrateSwitch;
            frame.data = QByteArray(reinterpret_cast<const char *>(record.data), std::min<int>(record.length, 64));
            frames.append(frame);
        }
    }
    return true;
}

bool ZlgBackend::writeFrame(const CanFrame &frame, QString *error)
{
    const zlg::ApiFunctions &fn = zlg::api().fn;
    // The records hold 8 and 64 bytes; a longer payload is refused rather than cut and reported
    // as sent.
    if (!frame.fd && frame.data.size() > 8)
        return fail(error, translated("经典 CAN 报文最多 8 字节"));
    if (frame.data.size() > 64)
        return fail(error, translated("CAN FD 数据最多 64 字节"));

    std::uint32_t taken = 0;
    if (frame.fd) {
        ZlgApi::TransmitFd record{};
        record.id = zlgdrv::identifierWord(frame);
        record.length = std::uint8_t(frame.data.size());
        record.flags = frame.bitrateSwitch ? ZlgApi::kFdBitrateSwitch : 0;
        std::memcpy(record.data, frame.data.constData(), std::size_t(frame.data.size()));
        taken = fn.transmitFd(m_channel, &record, 1);
    } else {
        ZlgApi::Transmit record{};
        record.id = zlgdrv::identifierWord(frame);
        record.length = std::uint8_t(frame.data.size());
        if (!frame.remote)
            std::memcpy(record.data, frame.data.constData(), std::size_t(frame.data.size()));
        taken = fn.transmit(m_channel, &record, 1);
    }
    if (taken != 1)
        return fail(error, translated("ZLG 发送失败（%1）").arg(Can::idText(frame.id, frame.extended)));
    return true;
}

CanBusState ZlgBackend::readBusState()
{
    const zlg::ApiFunctions &fn = zlg::api().fn;
    ZlgApi::ErrorInfo info{};
    const bool errorRead = fn.readChannelErrInfo(m_channel, &info) == zlgdrv::kZlgOk;
    if (errorRead && (info.errorCode & ZlgApi::kBusOffBit))
        return CanBusState::BusOff;
    if (m_model && (m_model->timingKind == 1 || m_model->timingKind == 2)) {
        ZlgApi::ChannelStatus status{};
        if (fn.readChannelStatus(m_channel, &status) == zlgdrv::kZlgOk) {
            const int counter = std::max(status.bytes[ZlgApi::kReceiveErrorCounterOffset],
                                         status.bytes[ZlgApi::kTransmitErrorCounterOffset]);
            if (counter > zlgdrv::kZlgPassiveCounter)
                return CanBusState::ErrorPassive;
            if (counter > zlgdrv::kZlgWarningCounter)
                return CanBusState::ErrorWarning;
            return CanBusState::Normal;
        }
    }
    if (!errorRead)
        return CanBusState::Normal;
    if (info.errorCode & ZlgApi::kErrorPassiveBit)
        return CanBusState::ErrorPassive;
    if (info.errorCode & ZlgApi::kErrorWarningBit)
        return CanBusState::ErrorWarning;
    return CanBusState::Normal;
}

bool ZlgBackend::recoverBus(QString *error)
{
    const zlg::ApiFunctions &fn = zlg::api().fn;
    if (fn.resetCan(m_channel) == zlgdrv::kZlgOk && fn.startCan(m_channel) == zlgdrv::kZlgOk)
        return true;
    return fail(error, translated("CAN 总线自动恢复失败，将在 1 秒后重试"));
}

} // namespace tmsl
