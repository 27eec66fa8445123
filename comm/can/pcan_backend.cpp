/*
 * Drives one channel of a PCAN adapter through function pointers resolved at run time from a
 * dynamic library. loadApi fills one process-wide table, and opening, polling, writing and channel
 * listing all go through it, so loading has to succeed first. open turns the settings into a
 * handle and a bit timing, initialises the channel, applies its options and then starts the poll
 * worker; close stops the worker before it releases the channel. One mutex serialises open and
 * close across all instances, and a second guards loading and the program folder.
 */
#include "comm/can/pcan_backend.h"

#include "comm/can/pcan_basic.h"
#include "core/can/can_settings.h"
#include "core/can/can_timing.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tmsl {

// A named namespace inside the anonymous one: the layer compiles in unity batches, where another
// vendor driver may use the same helper names.
namespace {
namespace pcan {

// The library's clocks: the SJA1000 of the classic interface runs at 8 MHz, the FD core at 80 MHz.
constexpr quint32 kPcanClassicClockHz = 8000000;
constexpr quint32 kPcanFdClockHz = 80000000;
// One read call returns one message; a bound per poll pass keeps queued writes from starving.
constexpr int kPcanReadsPerPass = 256;
// Far above any real adapter count; a garbage count must not size a huge buffer.
constexpr quint32 kPcanMaxAttachedChannels = 256;

// The eleven entry points, in the order they are resolved.
struct ApiEntries {
    // Null until resolved. loadApi fills a local copy and publishes it only when all the names
    // were found, so a caller never meets a half-filled table.
    PcanBasic::InitializeFn initialize = nullptr;
    PcanBasic::InitializeFdFn initializeFd = nullptr;
    PcanBasic::UninitializeFn uninitialize = nullptr;
    PcanBasic::GetStatusFn getStatus = nullptr;
    PcanBasic::ReadFn read = nullptr;
    PcanBasic::ReadFdFn readFd = nullptr;
    PcanBasic::WriteFn write = nullptr;
    PcanBasic::WriteFdFn writeFd = nullptr;
    PcanBasic::GetValueFn getValue = nullptr;
    PcanBasic::SetValueFn setValue = nullptr;
    PcanBasic::GetErrorTextFn getErrorText = nullptr;
};

// The process-wide record of the loaded library: complete and loaded for good, or not loaded.
struct Api {
    // One object serves all the candidates in turn: setFileName points it at the next path after a
    // failed load.
    QLibrary library;
    // Set after fn is filled and never cleared, so code that has been through loadApi can keep
    // using fn without holding the load mutex.
    bool loaded = false;
    ApiEntries fn;
};

// A function-local static is built on first use, and the language makes that construction
// thread-safe, so there is no dependence on static initialisation order.
Api &api()
{
    static Api record;
    return record;
}

// Held through the whole of loadApi, so two threads that use the driver for the first time
// together load the library once. open takes it while already holding lifecycleMutex; nothing here
// takes the two in the opposite order, which would risk a deadlock.
QMutex &pcanLoadMutex()
{
    static QMutex mutex;
    return mutex;
}

// Recursive because open closes first.
QRecursiveMutex &lifecycleMutex()
{
    // Shared by all instances, so opening one channel waits while another is being opened or
    // closed. readFrames, writeFrame and readBusState must not take it: close holds it while it
    // stops the poll thread, and a callback waiting for it could then never finish.
    static QRecursiveMutex mutex;
    return mutex;
}

// Guarded by pcanLoadMutex().
QString &pcanProgramFolder()
{
    static QString folder;
    return folder;
}

// The function type is deduced from the field passed as target, so the cast follows the field's
// signature. A missing symbol leaves target null and gives false.
template <typename Function>
bool resolveInto(QLibrary &library, const char *name, Function &target)
{
    target = reinterpret_cast<Function>(library.resolve(name));
    return target != nullptr;
}

// Tries the candidate paths in order and returns at once when an earlier call has succeeded.
// Failure is not remembered, so a later call goes through the candidates again and can succeed
// after the library has been installed.
bool loadApi(QString *error)
{
    QMutexLocker locker(&pcanLoadMutex());
    Api &record = api();
    if (record.loaded)
        return true;
    const QString folder =
        pcanProgramFolder().isEmpty() ? QCoreApplication::applicationDirPath() : pcanProgramFolder();
    // The copy next to the program comes first, then the usual install path, then the bare name,
    // which leaves the search to the system loader. With the folder /A/MacOS the first candidate
    // is cleaned to /A/Frameworks/libPCBUSB.dylib.
    const QStringList candidates = {QDir::cleanPath(folder + QStringLiteral("/../Frameworks/libPCBUSB.dylib")),
                                    QStringLiteral("/usr/local/lib/libPCBUSB.dylib"), QStringLiteral("PCBUSB")};
    for (const QString &candidate : candidates) {
        record.library.setFileName(candidate);
        if (!record.library.load())
            continue;
        QLibrary &library = record.library;
        ApiEntries entries;
        const char *missing = nullptr;
        // Resolves each name even after one was missing but keeps only the first missing one,
        // which is the name the error message shows.
        const auto need = [&](const char *name, auto &target) {
            if (!resolveInto(library, name, target) && !missing)
                missing = name;
        };
        need("CAN_Initialize", entries.initialize);
        need("CAN_InitializeFD", entries.initializeFd);
        need("CAN_Uninitialize", entries.uninitialize);
        need("CAN_GetStatus", entries.getStatus);
        need("CAN_Read", entries.read);
        need("CAN_ReadFD", entries.readFd);
        need("CAN_Write", entries.write);
        need("CAN_WriteFD", entries.writeFd);
        need("CAN_GetValue", entries.getValue);
        need("CAN_SetValue", entries.setValue);
        need("CAN_GetErrorText", entries.getErrorText);
        if (!missing) {
            record.fn = entries;
            record.loaded = true;
            return true;
        }
        // An incomplete library is refused as a whole; a further candidate would most likely be
        // another copy of the same outdated installation.
        const QString fileName = library.fileName();
        library.unload();
        return fail(error, translated("%1 缺少函数 %2，请更新 PEAK 驱动").arg(fileName, QLatin1String(missing)));
    }
    return fail(error, translated("找不到 PCAN 驱动库 libPCBUSB.dylib，请从 www.mac-can.com 下载 PCBUSB 库并安装到 /usr/local/lib"));
}

// Upper-case hex of at least two digits: 8 gives "0x08" and 0x509 gives "0x509". openLocked parses
// with base 0, so this text can be passed back as settings.channel.
QString handleText(PcanBasic::Handle handle)
{
    return QStringLiteral("0x") + QString::number(handle, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Prefers the library's own text followed by the code in hex. With no library loaded, a failed
// lookup or an empty text, the bare hex code remains, so the result is never empty.
QString errorText(PcanBasic::Status status)
{
    const Api &record = api();
    if (record.loaded) {
        // Zeroed, and read no further than the buffer even when the library fills all of it.
        char buffer[PcanBasic::kErrorTextSize] = {};
        if (record.fn.getErrorText(status, 0, buffer) == PcanBasic::kOk) {
            const QString text = QString::fromLocal8Bit(buffer, qsizetype(qstrnlen(buffer, sizeof buffer)));
            if (!text.isEmpty())
                return QStringLiteral("%1 (0x%2)").arg(text, QString::number(status, 16));
        }
    }
    return QStringLiteral("0x") + QString::number(status, 16);
}

// For fixed-size name fields that may lack a terminating zero: reading stops at the first zero
// byte or after size bytes, whichever comes first.
QString latin1Field(const char *bytes, std::size_t size)
{
    return QString::fromLatin1(bytes, qsizetype(qstrnlen(bytes, size)));
}

// The rate a timing gives at the clock; 0 for no timing.
quint32 pcanRate(quint32 clockHz, const CanTiming &timing)
{
    if (timing.brp < 1)
        return 0;
    // One bit lasts 1 + tseg1 + tseg2 quanta, the 1 being the synchronisation segment. With the 8
    // MHz clock, brp 1, tseg1 13 and tseg2 2 this is 16 quanta, so the rate is 500000. The 64-bit
    // product cannot overflow for int-sized fields of realistic timings.
    const qint64 quanta = qint64(timing.brp) * (1 + qint64(timing.tseg1) + qint64(timing.tseg2));
    return quanta > 0 ? quint32(clockHz / quanta) : 0;
}

} // namespace pcan
} // namespace

PcanBackend::PcanBackend() = default;

PcanBackend::~PcanBackend()
{
    // The poll thread calls this class's overrides, so it has to be stopped while this part of the
    // object still exists; leaving it to the base destructor would be too late.
    close();
}

// Takes effect at the next load attempt. Once the library is loaded, loadApi returns before it
// looks at the folder.
void PcanBackend::setProgramFolder(const QString &folder)
{
    QMutexLocker locker(&pcan::pcanLoadMutex());
    pcan::pcanProgramFolder() = folder;
}

bool PcanBackend::open(const CanSettings &settings, QString *error)
{
    QMutexLocker locker(&pcan::lifecycleMutex());
    // Closing first releases the channel of an earlier open, even when the new settings then prove
    // to be invalid. The lock is held across both steps, so no other instance can open or close in
    // between.
    close();
    return openLocked(settings, error);
}

// Expects lifecycleMutex to be held and the driver to be closed. The settings are checked before
// the channel is initialised; each failure after that has to uninitialise it here, because m_open
// is still false and close would skip it.
bool PcanBackend::openLocked(const CanSettings &settings, QString *error)
{
    if (!pcan::loadApi(error))
        return false;
    const pcan::ApiEntries &fn = pcan::api().fn;

    bool numeric = false;
    // Base 0 lets the prefix choose the number system: "0x51" and "81" both give handle 81. The
    // upper bound is what a 16-bit handle can hold, so the cast below loses nothing.
    const uint handleValue = settings.channel.trimmed().toUInt(&numeric, 0);
    if (!numeric || handleValue < 1 || handleValue > 0xFFFF)
        return fail(error, translated("请先选择 PCAN 通道"));

    std::optional<CanBitTiming::CustomTiming> custom;
    const QString customText = settings.customTiming.trimmed();
    if (!customText.isEmpty()) {
        // A non-empty custom text that cannot be parsed is an error; it does not fall back to the
        // computed timing.
        custom = CanBitTiming::parseCustom(customText, error);
        if (!custom)
            return false;
    }

    m_handle = PcanBasic::Handle(handleValue);
    m_fd = settings.fd;
    // Some adapters take listen-only only before initialising, others only after.
    quint32 listenOnly = settings.listenOnly ? 1 : 0;
    // The result is kept rather than judged here. Only when listen-only was asked for and this
    // early attempt was refused is the parameter set again after initialisation.
    const PcanBasic::Status listenBefore = fn.setValue(m_handle, PcanBasic::kParameterListenOnly, &listenOnly, sizeof listenOnly);

    const QString rateRefused = translated("此适配器无法实现波特率 %1").arg(CanAdapter::bitrateText(settings.bitrate));
    PcanBasic::Status initStatus = PcanBasic::kOk;
    QString rateText;
    if (m_fd) {
        const CanTiming nominal = custom ? custom->nominal
                                         : CanBitTiming::compute(pcan::kPcanFdClockHz, settings.bitrate, settings.samplePoint,
                                                                 CanBitTiming::PcanFdNominal, 16);
        // The custom text may give the nominal part alone. The data phase is then computed from
        // the settings, as it is without custom text.
        const CanTiming data = custom && custom->data
            ? *custom->data
            : CanBitTiming::compute(pcan::kPcanFdClockHz, settings.dataBitrate, settings.dataSamplePoint,
                                    CanBitTiming::PcanFdData, 8);
        // A brp below 1 marks a timing that could not be found. It is tested before any use, since
        // it would otherwise reach the library as a divisor of zero.
        if (nominal.brp < 1)
            return fail(error, rateRefused);
        if (data.brp < 1)
            return fail(error, translated("此适配器无法实现数据域波特率 %1")
                                   .arg(CanAdapter::bitrateText(settings.dataBitrate)));
        // With custom text both timings are checked against the limits of the FD core, including a
        // data timing that was computed to complete it.
        if (custom
            && (!CanBitTiming::check(nominal, CanBitTiming::PcanFdNominal, error)
                || !CanBitTiming::check(data, CanBitTiming::PcanFdData, error)))
            return false;
        const auto n = [](int value) { return QString::number(value); };
        // Kept in a QByteArray of its own because initializeFd takes a non-const char pointer:
        // data() gives a writable, zero-terminated buffer that lives through the call.
        QByteArray timing =
            QStringLiteral("f_clock_mhz=%1,nom_brp=%2,nom_tseg1=%3,nom_tseg2=%4,nom_sjw=%5,"
                           "data_brp=%6,data_tseg1=%7,data_tseg2=%8,data_sjw=%9")
                .arg(n(int(pcan::kPcanFdClockHz / 1000000)), n(nominal.brp), n(nominal.tseg1), n(nominal.tseg2),
                     n(nominal.sjw), n(data.brp), n(data.tseg1), n(data.tseg2), n(data.sjw))
                .toLatin1();
        initStatus = fn.initializeFd(m_handle, timing.data());
        // The description shows the rates the timings really give, not the ones asked for. At 80
        // MHz, brp 2, tseg1 63 and tseg2 16 make 160 clocks per bit, thus 500000.
        rateText = CanAdapter::bitrateText(pcan::pcanRate(pcan::kPcanFdClockHz, nominal)) + QLatin1Char('/')
            + CanAdapter::bitrateText(pcan::pcanRate(pcan::kPcanFdClockHz, data));
    } else {
        CanTiming timing;
        if (custom) {
            timing = custom->nominal;
            if (timing.brp < 1)
                return fail(error, rateRefused);
            if (!CanBitTiming::check(timing, CanBitTiming::Sja1000, error))
                return false;
        } else {
            timing = CanBitTiming::compute(pcan::kPcanClassicClockHz, settings.bitrate, settings.samplePoint,
                                           CanBitTiming::Sja1000, 16);
            if (timing.brp < 1)
                return fail(error, rateRefused);
        }
        // The classic call takes the timing packed into one 16-bit register value, unlike the text
        // form of the FD call.
        initStatus = fn.initialize(m_handle, CanBitTiming::sja1000Btr(timing), 0, 0, 0);
        rateText = CanAdapter::bitrateText(pcan::pcanRate(pcan::kPcanClassicClockHz, timing));
    }
    if (initStatus != PcanBasic::kOk)
        return fail(error, translated("PCAN 通道 %1 打开失败: %2").arg(pcan::handleText(m_handle), pcan::errorText(initStatus)));

    quint32 autoReset = settings.autoRecover ? 1 : 0;
    const PcanBasic::Status resetStatus = fn.setValue(m_handle, PcanBasic::kParameterAutoReset, &autoReset, sizeof autoReset);
    // A refusal matters only when automatic recovery was asked for. If it was not, a device that
    // cannot set the parameter is still usable.
    if (resetStatus != PcanBasic::kOk && settings.autoRecover) {
        fn.uninitialize(m_handle);
        return fail(error, translated("PCAN 自动恢复设置失败：%1").arg(pcan::errorText(resetStatus)));
    }
    // Listen-only has to hold for certain, since a channel that wrongly takes part would disturb
    // the bus. If neither the early nor this late attempt is accepted, the open fails.
    if (settings.listenOnly && listenBefore != PcanBasic::kOk
        && fn.setValue(m_handle, PcanBasic::kParameterListenOnly, &listenOnly, sizeof listenOnly) != PcanBasic::kOk) {
        fn.uninitialize(m_handle);
        return fail(error, translated("此 PCAN 设备不支持只听模式"));
    }

    char name[PcanBasic::kNameSize] = {};
    QString hardware;
    if (fn.getValue(m_handle, PcanBasic::kParameterHardwareName, name, sizeof name) == PcanBasic::kOk)
        hardware = pcan::latin1Field(name, sizeof name);
    // A failed query or an empty name is not worth failing the open for; a generic name takes its
    // place in the description.
    if (hardware.isEmpty())
        hardware = QStringLiteral("PCAN");
    m_description = QStringLiteral("%1 %2 @ %3").arg(hardware, pcan::handleText(m_handle), rateText);
    if (settings.listenOnly)
        m_description += translated(" 只听");

    // Set only after all options were accepted and before the worker starts, so close
    // uninitialises exactly the channels that were opened completely.
    m_open = true;
    startWorker();
    return true;
}

void PcanBackend::close()
{
    QMutexLocker locker(&pcan::lifecycleMutex());
    // The worker stops before the channel is released, so no poll call can run on a handle that is
    // already uninitialised. m_open then makes a second close skip the library call.
    stopWorker();
    if (m_open) {
        pcan::api().fn.uninitialize(m_handle);
        m_open = false;
    }
}

bool PcanBackend::writeFrame(const CanFrame &frame, QString *error)
{
    const pcan::ApiEntries &fn = pcan::api().fn;
    // The records hold 8 and 64 bytes; a longer payload is refused rather than cut and reported
    // as sent.
    if (!frame.fd && frame.data.size() > 8)
        return fail(error, translated("经典 CAN 报文最多 8 字节"));
    if (frame.data.size() > 64)
        return fail(error, translated("CAN FD 数据最多 64 字节"));

    // The flags combine as bits: an extended remote frame gives 0x03, and an extended FD frame
    // with rate switching gives 0x0E.
    std::uint8_t type = (frame.extended ? PcanBasic::kMessageExtended : 0) | (frame.remote ? PcanBasic::kMessageRemote : 0);
    PcanBasic::Status status = PcanBasic::kOk;
    // An FD channel uses the FD record for classic frames too; those simply go without the FD
    // flag.
    if (m_fd) {
        if (frame.fd)
            type |= PcanBasic::kMessageFd | (frame.bitrateSwitch ? PcanBasic::kMessageBitrateSwitch : 0);
        PcanBasic::MessageFd message{};
        message.id = frame.id;
        message.type = type;
        // The FD record carries a length code, not a byte count. The two agree up to 8, but 12
        // bytes have code 9 and 64 bytes code 15.
        message.dlc = std::uint8_t(Can::lengthToDlc(int(frame.data.size())));
        // A remote frame only asks for data, so its payload bytes are left zero while the length
        // is still sent.
        if (!frame.remote)
            std::memcpy(message.data, frame.data.constData(), std::size_t(frame.data.size()));
        status = fn.writeFd(m_handle, &message);
    } else {
        if (frame.fd)
            return fail(error, translated("通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）"));
        PcanBasic::Message message{};
        message.id = frame.id;
        message.type = type;
        message.length = std::uint8_t(frame.data.size());
        if (!frame.remote)
            std::memcpy(message.data, frame.data.constData(), std::size_t(frame.data.size()));
        status = fn.write(m_handle, &message);
    }
    if (status == PcanBasic::kOk)
        return true;
    // The status is a set of bits, so bus-off is tested with a mask. The write still fails as
    // usual; the state is recorded in addition.
    if (status & PcanBasic::kBusOff)
        observeWorkerBusState(CanBusState::BusOff);
    return fail(error, translated("PCAN 发送失败: %1").arg(pcan::errorText(status)));
}

bool PcanBackend::readFrames(QList<CanFrame> &frames, QString *error)
{
    const pcan::ApiEntries &fn = pcan::api().fn;
    for (int read = 0; read < pcan::kPcanReadsPerPass; ++read) {
        PcanBasic::Status status = PcanBasic::kOk;
        std::uint8_t type = 0;
        CanFrame frame;
        if (m_fd) {
            PcanBasic::MessageFd message{};
            PcanBasic::TimestampFd timestamp = 0;
            status = fn.readFd(m_handle, &message, &timestamp);
            type = message.type;
            frame.id = message.id;
            // The record's length code is turned back into a byte count. When the call returned no
            // message the zeroed record gives an empty frame, which the checks below discard.
            frame.data = QByteArray(reinterpret_cast<const char *>(message.data), Can::dlcToLength(message.dlc));
        } else {
            PcanBasic::Message message{};
            PcanBasic::Timestamp timestamp{};
            status = fn.read(m_handle, &message, &timestamp);
            type = message.type;
            frame.id = message.id;
            // The length byte comes from the library and is capped at the record's 8 data bytes,
            // so a larger value cannot read past the array.
            frame.data = QByteArray(reinterpret_cast<const char *>(message.data), std::min<int>(message.length, 8));
        }
        // Tested before the other bits because one status may carry several. Returning true keeps
        // bus-off from counting as a breakdown, and the frames already read in this pass are still
        // delivered.
        if (status & PcanBasic::kBusOff) {
            observeWorkerBusState(CanBusState::BusOff);
            return true;
        }
        if (status & PcanBasic::kQueueEmpty)
            return true;
        // Any single bit of the mask is enough. Only this case returns false.
        if (status & PcanBasic::kChannelLostMask)
            return fail(error, translated("PCAN 通道已断开: %1").arg(pcan::errorText(status)));
        // Status and error messages and echoes carry no frame; other statuses skip one read.
        if (status != PcanBasic::kOk || type >= PcanBasic::kMessageStatus)
            continue;
        frame.extended = type & PcanBasic::kMessageExtended;
        frame.remote = type & PcanBasic::kMessageRemote;
        frame.fd = type & PcanBasic::kMessageFd;
        frame.bitrateSwitch = type & PcanBasic::kMessageBitrateSwitch;
        frames.append(frame);
    }
    return true;
}

CanBusState PcanBackend::readBusState()
{
    // Several bits can be set together, so the tests run from the worst state to the mildest and
    // the first match wins.
    const PcanBasic::Status status = pcan::api().fn.getStatus(m_handle);
    if (status & PcanBasic::kBusOff)
        return CanBusState::BusOff;
    if (status & PcanBasic::kBusPassive)
        return CanBusState::ErrorPassive;
    if (status & (PcanBasic::kBusWarningLight | PcanBasic::kBusWarningHeavy))
        return CanBusState::ErrorWarning;
    return CanBusState::Normal;
}

QList<CanChannel> PcanBackend::channels(QString *error)
{
    if (!pcan::loadApi(error))
        return {};
    const pcan::ApiEntries &fn = pcan::api().fn;
    QList<CanChannel> result;

    quint32 count = 0;
    // The count comes first because it sizes the buffer for the list. If the library refuses this
    // query, the handles are probed one by one further down.
    if (fn.getValue(0, PcanBasic::kParameterAttachedCount, &count, sizeof count) == PcanBasic::kOk) {
        // Neither no adapter nor an implausible count is treated as an error: the list is empty
        // and error stays untouched.
        if (count == 0 || count > pcan::kPcanMaxAttachedChannels)
            return result;
        std::vector<PcanBasic::ChannelInformation> records(count);
        std::memset(records.data(), 0, records.size() * sizeof(PcanBasic::ChannelInformation));
        if (fn.getValue(0, PcanBasic::kParameterAttachedChannels, records.data(), quint32(records.size() * sizeof(PcanBasic::ChannelInformation)))
            != PcanBasic::kOk)
            return result;
        for (const PcanBasic::ChannelInformation &record : records) {
            CanChannel channel;
            channel.name = pcan::handleText(record.channelHandle);
            channel.label = QStringLiteral("%1 %2").arg(pcan::latin1Field(record.deviceName, PcanBasic::kNameSize), channel.name);
            // Marked only when occupied is set without available. A condition of 2 gets the mark,
            // while 3, with both bits set, does not.
            if ((record.channelCondition & (PcanBasic::kConditionAvailable | PcanBasic::kConditionOccupied)) == PcanBasic::kConditionOccupied)
                channel.label += translated("（已占用）");
            result.append(channel);
        }
        return result;
    }

    // Libraries without the attached-channel list: the USB handles, asked one by one.
    QList<PcanBasic::Handle> probed;
    // Sixteen handles in two separate ranges: 0x51 to 0x58 are numbers 1 to 8, and 0x509 to 0x510
    // are 9 to 16.
    for (PcanBasic::Handle handle = 0x51; handle <= 0x58; ++handle)
        probed.append(handle);
    for (PcanBasic::Handle handle = 0x509; handle <= 0x510; ++handle)
        probed.append(handle);
    for (int i = 0; i < probed.size(); ++i) {
        quint32 condition = 0;
        // A handle with neither bit set has no adapter behind it and is skipped.
        if (fn.getValue(probed.at(i), PcanBasic::kParameterChannelCondition, &condition, sizeof condition) != PcanBasic::kOk
            || !(condition & (PcanBasic::kConditionAvailable | PcanBasic::kConditionOccupied)))
            continue;
        const QString name = pcan::handleText(probed.at(i));
        // The number follows the place in the probe list, not the count of hits, so 0x509 is
        // labelled "PCAN-USB 9 0x509" even when it is the only one found.
        result.append({name, QStringLiteral("PCAN-USB %1 %2").arg(i + 1).arg(name)});
    }
    return result;
}

} // namespace tmsl
