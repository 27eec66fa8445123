#pragma once

// The part of the PCAN-Basic programming interface the PCAN driver uses: the values, the records
// the library fills and the eleven functions it exports, as the driver calls them. Written from
// the interface's documented shape; the vendor's own header is not needed to build.

#include <cstddef>
#include <cstdint>

namespace tmsl::PcanBasic {

using Handle = std::uint16_t;
using Status = std::uint32_t;

inline constexpr Status kOk = 0;
inline constexpr Status kBusWarningLight = 0x04;
inline constexpr Status kBusWarningHeavy = 0x08;
inline constexpr Status kBusOff = 0x10;
inline constexpr Status kQueueEmpty = 0x20;
inline constexpr Status kBusPassive = 0x40000;
// Not initialised, no driver, hardware or net in use, illegal hardware, net or client.
inline constexpr Status kChannelLostMask = 0x4001E00;

inline constexpr std::uint8_t kParameterAutoReset = 7;
inline constexpr std::uint8_t kParameterListenOnly = 8;
inline constexpr std::uint8_t kParameterChannelCondition = 13;
inline constexpr std::uint8_t kParameterHardwareName = 14;
inline constexpr std::uint8_t kParameterAttachedCount = 42;
inline constexpr std::uint8_t kParameterAttachedChannels = 43;

inline constexpr std::uint32_t kConditionAvailable = 0x01;
inline constexpr std::uint32_t kConditionOccupied = 0x02;

inline constexpr std::uint8_t kMessageRemote = 0x01;
inline constexpr std::uint8_t kMessageExtended = 0x02;
inline constexpr std::uint8_t kMessageFd = 0x04;
inline constexpr std::uint8_t kMessageBitrateSwitch = 0x08;
// Types from here up are status and error messages or echoes, not frames.
inline constexpr std::uint8_t kMessageStatus = 0x20;

inline constexpr std::size_t kNameSize = 33;
inline constexpr std::size_t kErrorTextSize = 512;

struct Message {
    std::uint32_t id;
    std::uint8_t type;
    std::uint8_t length;
    std::uint8_t data[8];
};

struct MessageFd {
    std::uint32_t id;
    std::uint8_t type;
    std::uint8_t dlc;
    std::uint8_t data[64];
};

struct Timestamp {
    std::uint32_t millis;
    std::uint16_t millisOverflow;
    std::uint16_t micros;
};

using TimestampFd = std::uint64_t;

struct ChannelInformation {
    Handle channelHandle;
    std::uint8_t deviceType;
    std::uint8_t controllerNumber;
    std::uint32_t deviceFeatures;
    char deviceName[kNameSize];
    std::uint32_t deviceId;
    std::uint32_t channelCondition;
};

static_assert(offsetof(Message, data) == 6 && sizeof(Message) == 16);
static_assert(offsetof(MessageFd, data) == 6 && sizeof(MessageFd) == 72);
static_assert(sizeof(ChannelInformation) == 52);

extern "C" {
using InitializeFn = Status (*)(Handle channel, std::uint16_t btr0btr1, std::uint8_t hardwareType,
                                std::uint32_t ioPort, std::uint16_t interrupt);
using InitializeFdFn = Status (*)(Handle channel, char *timing);
using UninitializeFn = Status (*)(Handle channel);
using GetStatusFn = Status (*)(Handle channel);
using ReadFn = Status (*)(Handle channel, Message *message, Timestamp *timestamp);
using ReadFdFn = Status (*)(Handle channel, MessageFd *message, TimestampFd *timestamp);
using WriteFn = Status (*)(Handle channel, Message *message);
using WriteFdFn = Status (*)(Handle channel, MessageFd *message);
using GetValueFn = Status (*)(Handle channel, std::uint8_t parameter, void *buffer, std::uint32_t length);
using SetValueFn = Status (*)(Handle channel, std::uint8_t parameter, void *buffer, std::uint32_t length);
using GetErrorTextFn = Status (*)(Status error, std::uint16_t language, char *buffer);
}

} // namespace tmsl::PcanBasic
