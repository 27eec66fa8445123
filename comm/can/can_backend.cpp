/*
 * Turns an adapter name into what the rest of the program needs for it: a driver, a channel list,
 * a verdict on custom timing and a set-up command. create(), channels() and timingOverrides() each
 * run their own chain of exact name comparisons, so a new adapter has to be added to each chain it
 * takes part in. A driver starts with its own transmit state, which its owner may replace through
 * setTransmitState().
 */
#include "comm/can/can_backend.h"

#include "comm/can/slcan_backend.h"
#include "comm/can/socketcan_backend.h"
#include "comm/can/virtual_can_backend.h"
#include "core/can/can_timing.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QLocale>

namespace tmsl {

QString canBusStateText(CanBusState state)
{
    switch (state) {
    case CanBusState::Normal:
        return translated("正常");
    case CanBusState::ErrorWarning:
        return translated("错误警告");
    case CanBusState::ErrorPassive:
        return translated("错误被动");
    case CanBusState::BusOff:
        return translated("总线关闭");
    }
    // Reached only by a value cast from an integer outside the enumeration. With no default label,
    // the compiler can warn when a new state lacks a text.
    return {};
}

CanBackend::CanBackend()
    : QObject(nullptr)
    , m_transmitState(std::make_shared<CanTransmitState>())
{
    // Once per process is enough, but the calls are cheap and keep every driver usable across
    // threads without a set-up step elsewhere.
    qRegisterMetaType<CanFrame>();
    qRegisterMetaType<QList<CanFrame>>();
    qRegisterMetaType<CanBusState>();
}

CanBackend::~CanBackend() = default;

void CanBackend::setTransmitState(std::shared_ptr<CanTransmitState> state)
{
    // The current state stays when null comes in, so transmitState() keeps returning an object
    // whose fields can be read without a check.
    if (state)
        m_transmitState = std::move(state);
}

QString CanBackend::busOffSendError()
{
    return translated("CAN 总线关闭，未发送报文");
}

std::unique_ptr<CanBackend> CanBackend::create(const QString &adapter, QString *error)
{
    if (adapter == CanAdapter::Pcan) {
        setError(error, translated("Linux 上请用 SocketCAN 连接 PEAK 适配器（内核自带 peak_usb 驱动）"));
        return nullptr;
    }
    if (adapter == CanAdapter::Zlg) {
        setError(error, translated("ZLG 适配器只支持 Windows"));
        return nullptr;
    }
    if (adapter == CanAdapter::SocketCan)
        return std::make_unique<SocketCanBackend>();
    if (adapter == CanAdapter::Slcan)
        return std::make_unique<SlcanBackend>();
    if (adapter == CanAdapter::Virtual)
        return createVirtualCanBackend();
    setError(error, translated("未知的 CAN 适配器: %1").arg(adapter));
    return nullptr;
}

namespace CanAdapter {

QList<CanChannel> channels(const QString &adapter, QString *)
{
    if (adapter == SocketCan)
        return SocketCanBackend::channels();
    if (adapter == Slcan)
        return SlcanBackend::channels();
    return {};
}

std::optional<bool> timingOverrides(QStringView adapter, QStringView customTiming)
{
    // Blank text is settled before the adapter is looked at, so even ZLG gives no answer until
    // something is typed.
    const QStringView text = customTiming.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (adapter == Zlg)
        return true;
    if (adapter == Pcan) {
        const auto timing = CanBitTiming::parseCustom(text);
        return timing && timing->data.has_value();
    }
    return std::nullopt;
}

namespace {

// Shortest decimal that reads back as the same double: 0.875, 0.8, 1.
QString shortestNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// An empty text passes as plain, because the loop finds nothing to reject; socketCanCommand() puts
// can0 in place of an empty name before it asks for quoting.
bool isPlainShellWord(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'_' || u == u'.' || u == u'-';
        if (!plain)
            return false;
    }
    return true;
}

// Inside single quotes a POSIX shell takes every character literally; a quote itself ends the
// quoted part, is escaped, and a new quoted part begins.
QString shellQuoted(const QString &text)
{
    if (isPlainShellWord(text))
        return text;
    QString quoted = text;
    // The name a'b becomes 'a'\''b'. Inner quotes are replaced before the outer ones are added,
    // otherwise the outer ones would be escaped as well.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString socketCanCommand(const QString &name, const CanSettings &settings)
{
    const QString interfaceName = name.isEmpty() ? QStringLiteral("can0") : name;
    // One arg() call with three texts fills all places in a single pass, so a name that itself
    // contains %2 is not altered by a later value.
    QString command = QStringLiteral("sudo ip link set %1 up type can bitrate %2 sample-point %3")
                          .arg(shellQuoted(interfaceName), QString::number(settings.bitrate),
                               shortestNumber(settings.samplePoint));
    if (settings.fd)
        command += QStringLiteral(" dbitrate %1 dsample-point %2 fd on")
                       .arg(QString::number(settings.dataBitrate), shortestNumber(settings.dataSamplePoint));
    // The kernel then restarts the controller 1000 ms after it goes bus off.
    if (settings.autoRecover)
        command += QStringLiteral(" restart-ms 1000");
    return command;
}

} // namespace CanAdapter

} // namespace tmsl
