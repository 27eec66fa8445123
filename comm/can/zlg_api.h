#pragma once

// The part of the zlgcan library's interface the ZLG driver uses: the records it exchanges and the
// thirteen functions it resolves, as the driver calls them. Written from the interface's documented
// shape (64-bit builds, one calling convention); the vendor's own header is not needed to build.

#include <cstddef>
#include <cstdint>

namespace tmsl::ZlgApi {

// Opaque pointer-sized handles; null means none.
using DeviceHandle = void *;
using ChannelHandle = void *;

// Identifier word: the identifier in the low 29 bits, then these flags.
inline constexpr std::uint32_t kIdMask = 0x1FFFFFFF;
inline constexpr std::uint32_t kErrorMark = 1u << 29;
inline constexpr std::uint32_t kRemoteFlag = 1u << 30;
inline constexpr std::uint32_t kExtendedFlag = 1u << 31;

inline constexpr std::uint8_t kFdBitrateSwitch = 0x01;

// "ZCAN_GetReceiveNum" frame types and its invalid answer.
inline constexpr std::uint8_t kClassicFrames = 0;
inline constexpr std::uint8_t kFdFrames = 1;
inline constexpr std::uint32_t kInvalidCount = 0xFFFFFFFF;

// Error code bits of the channel error record.
inline constexpr std::uint32_t kErrorPassiveBit = 0x04;
inline constexpr std::uint32_t kErrorWarningBit = 0x02;
inline constexpr std::uint32_t kBusOffBit = 0x20;

// The channel initialisation record; its two forms are filled byte by byte by the driver.
struct InitConfig {
    std::uint8_t bytes[32];
};

struct Transmit {
    std::uint32_t id;
    std::uint8_t length;
    std::uint8_t reserved[3];
    std::uint8_t data[8];
    std::uint32_t transmitType;
};

struct TransmitFd {
    std::uint32_t id;
    std::uint8_t length;
    std::uint8_t flags;
    std::uint8_t reserved[2];
    std::uint8_t data[64];
    std::uint32_t transmitType;
};

struct Receive {
    std::uint32_t id;
    std::uint8_t length;
    std::uint8_t reserved[3];
    std::uint8_t data[8];
    // The library's time stamp; not read.
    std::uint8_t timestamp[8];
};

struct ReceiveFd {
    std::uint32_t id;
    std::uint8_t length;
    std::uint8_t flags;
    std::uint8_t reserved[2];
    std::uint8_t data[64];
    std::uint8_t timestamp[8];
};

struct ErrorInfo {
    std::uint32_t errorCode;
    std::uint8_t passiveErrorData[3];
    std::uint8_t arbitrationLostData;
};

struct ChannelStatus {
    std::uint8_t bytes[12];
};
inline constexpr std::size_t kReceiveErrorCounterOffset = 6;
inline constexpr std::size_t kTransmitErrorCounterOffset = 7;

static_assert(sizeof(InitConfig) == 32);
static_assert(sizeof(Transmit) == 20);
static_assert(sizeof(TransmitFd) == 76);
static_assert(sizeof(Receive) == 24);
static_assert(sizeof(ReceiveFd) == 80);
static_assert(sizeof(ErrorInfo) == 8);
static_assert(sizeof(ChannelStatus) == 12);

using OpenDeviceFn = DeviceHandle (*)(std::uint32_t deviceType, std::uint32_t deviceIndex, std::uint32_t reserved);
using CloseDeviceFn = std::uint32_t (*)(DeviceHandle device);
using InitCanFn = ChannelHandle (*)(DeviceHandle device, std::uint32_t channel, InitConfig *config);
using StartCanFn = std::uint32_t (*)(ChannelHandle channel);
using ResetCanFn = std::uint32_t (*)(ChannelHandle channel);
using ReadChannelErrInfoFn = std::uint32_t (*)(ChannelHandle channel, ErrorInfo *info);
using ReadChannelStatusFn = std::uint32_t (*)(ChannelHandle channel, ChannelStatus *status);
using GetReceiveNumFn = std::uint32_t (*)(ChannelHandle channel, std::uint8_t frameType);
using TransmitFn = std::uint32_t (*)(ChannelHandle channel, Transmit *records, std::uint32_t count);
using ReceiveFn = std::uint32_t (*)(ChannelHandle channel, Receive *records, std::uint32_t count, int waitMs);
using TransmitFdFn = std::uint32_t (*)(ChannelHandle channel, TransmitFd *records, std::uint32_t count);
using ReceiveFdFn = std::uint32_t (*)(ChannelHandle channel, ReceiveFd *records, std::uint32_t count, int waitMs);
using SetValueFn = std::uint32_t (*)(DeviceHandle device, const char *path, const void *value);

} // namespace tmsl::ZlgApi
