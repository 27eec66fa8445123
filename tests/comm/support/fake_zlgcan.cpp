// The fake zlgcan library of the ZLG driver's tests: the thirteen ZCAN_* functions answering from
// the script in fake_zlgcan.h. Built twice by the tests' CMake; the build with
// FAKE_ZLGCAN_WITHOUT_SET_VALUE lacks ZCAN_SetValue.

#include "tests/comm/support/fake_zlgcan.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace tmsl;
using namespace tmsl::ZlgApi;
using tmsl::test::FakeZlgcan;

namespace {

FakeZlgcan &fake()
{
    // One record per loaded library, built on first use; the pointer handed out by
    // fakeZlgcanControl stays valid while the library is loaded.
    static FakeZlgcan record;
    return record;
}

// Handles carry what they stand for: 0x1TTII00 for device type TT and index II, plus channel + 1.
constexpr std::uintptr_t kHandleBase = 0x1000000;

// Type 4 with index 0 gives 0x1040000. The base keeps even type 0, index 0 from being a null
// handle, and the low byte stays zero for the channel. Type and index are cut to eight bits each.
std::uintptr_t deviceHandleOf(std::uint32_t type, std::uint32_t index)
{
    return kHandleBase + (std::uintptr_t(type & 0xFF) << 16) + (std::uintptr_t(index & 0xFF) << 8);
}

// Undoes deviceHandleOf, so it makes sense only for handles this library gave out. 0x1040002 less
// the base is 0x40002: the shift by 16 gives type 4, the next byte index 0, and the low byte 2
// channel 1, hence "4, 0, 1".
std::string handleText(const void *handle, bool withChannel)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
    std::string text = std::to_string((value - kHandleBase) >> 16) + ", " + std::to_string((value >> 8) & 0xFF);
    if (withChannel)
        text += ", " + std::to_string(int(value & 0xFF) - 1);
    return text;
}

// Expects the caller to hold the mutex; std::mutex is not recursive, so it must not be locked
// again here.
void record(const std::string &call)
{
    fake().calls.push_back(call);
}

template <typename Record>
std::uint32_t hand(std::deque<Record> &waiting, std::uint8_t type, Record *records, std::uint32_t count)
{
    std::uint32_t given = 0;
    while (given < count && !waiting.empty()) {
        records[given++] = waiting.front();
        waiting.pop_front();
    }
    // A fixed answer replaces only the returned count, not the records moved. With three waiting,
    // two asked for and a fixed answer of 5, two records are filled, one stays queued and 5 is
    // returned.
    const auto fixed = fake().fixedReceiveAnswer.find(type);
    return fixed == fake().fixedReceiveAnswer.end() ? given : fixed->second;
}

} // namespace

#define FAKE_ZLGCAN_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_ZLGCAN_EXPORT FakeZlgcan *fakeZlgcanControl()
{
    return &fake();
}

FAKE_ZLGCAN_EXPORT DeviceHandle ZCAN_OpenDevice(std::uint32_t type, std::uint32_t index, std::uint32_t)
{
    std::lock_guard lock(fake().mutex);
    // Logged before the refusal is checked, so failed attempts appear in calls too.
    record("ZCAN_OpenDevice(" + std::to_string(type) + ", " + std::to_string(index) + ")");
    if (fake().refuseOpenDevice)
        return nullptr;
    return reinterpret_cast<DeviceHandle>(deviceHandleOf(type, index));
}

FAKE_ZLGCAN_EXPORT std::uint32_t ZCAN_CloseDevice(DeviceHandle device)
{
    std::lock_guard lock(fake().mutex);
    record("ZCAN_CloseDevice(" + handleText(device, false) + ")");
    // Closing changes nothing but the log: waiting records and scripted answers survive into the
    // next open.
    return 1;
}

FAKE_ZLGCAN_EXPORT ChannelHandle ZCAN_InitCAN(DeviceHandle device, std::uint32_t channel, InitConfig *config)
{
    std::lock_guard lock(fake().mutex);
    record("ZCAN_InitCAN(" + handleText(device, false) + ", " + std::to_string(channel) + ")");
    std::array<std::uint8_t, 32> bytes{};
    std::memcpy(bytes.data(), config->bytes, bytes.size());
    // Stored before the refusal check, so initRecords has one entry for each ZCAN_InitCAN line in
    // calls.
    fake().initRecords.push_back(bytes);
    if (fake().refuseInitCan)
        return nullptr;
    // The added 1 sets channel 0 apart from the bare device handle: channel 1 on 0x1040000 becomes
    // 0x1040002.
    return reinterpret_cast<ChannelHandle>(reinterpret_cast<std::uintptr_t>(device) + (channel & 0xFF) + 1);
}

FAKE_ZLGCAN_EXPORT std::uint32_t ZCAN_StartCAN(ChannelHandle channel)
{
    std::lock_guard lock(fake().mutex);
    record("ZCAN_StartCAN(" + handleText(channel, true) + ")");
    return fake().startResult;
}

FAKE_ZLGCAN_EXPORT std::uint32_t ZCAN_ResetCAN(ChannelHandle channel)
{
    std::lock_guard lock(fake().mutex);
    record("ZCAN_ResetCAN(" + handleText(channel, true) + ")");
    return fake().resetResult;
}

FAKE_ZLGCAN_EXPORT std::uint32_t ZCAN_ReadChannelErrInfo(ChannelHandle, ErrorInfo *info)
{
    std::lock_guard lock(fake().mutex);
    // The code is written whatever errorInfoResult says, so a failing result still comes with a
    // filled record.
    info->errorCode = fake().errorCode;
    return fake().errorInfoResult;
}

FAKE_ZLGCAN_EXPORT std::uint32_t ZCAN_ReadChannelStatus(ChannelHandle, ChannelStatus *status)
{
    std::lock_guard lock(fake().mutex);
    // Only the two counter bytes are written; the rest of the record keeps what the caller put
    // there.
    status->bytes[kReceiveErrorCounterOffset] = fake().receiveErrors;
    status->bytes[kTransmitErrorCounterOffset] = fake().transmitErrors;
    return fake().statusResult;
}

FAKE_ZLGCAN_EXPORT std::uint32_t ZCAN_GetReceiveNum(ChannelHandle, std::uint8_t type)
{
    std::lock_guard lock(fake().mutex);
    // A fixed count wins even when it is 0, which lets the announced number differ from what is
    // really queued.
    const auto fixed = fake().fixedReceiveNum.find(type);
    if (fixed != fake().fixedReceiveNum.end())
        return fixed->second;
    return std::uint32_t(type == kFdFrames ? fake().fdWaiting.size() : fake().classicWaiting.size());
}

FAKE_ZLGCAN_EXPORT std::uint32_t ZCAN_Transmit(ChannelHandle, Transmit *records, std::uint32_t count)
{
    std::lock_guard lock(fake().mutex);
    // Every record passed is kept, even when the scripted transmitResult reports fewer as sent;
    // the result does not depend on count.
    for (std::uint32_t i = 0; i < count; ++i)
        fake().transmitted.push_back(records[i]);
    return fake().transmitResult;
}

FAKE_ZLGCAN_EXPORT std::uint32_t ZCAN_Receive(ChannelHandle, Receive *records, std::uint32_t count, int waitMs)
{
    std::lock_guard lock(fake().mutex);
    fake().receiveAsked.push_back(count);
    // The wait is only noted, never carried out. Both receive functions append to receiveWaits, so
    // it shows their calls in one common order, while the counts asked for are kept apart.
    fake().receiveWaits.push_back(waitMs);
    return hand(fake().classicWaiting, kClassicFrames, records, count);
}

FAKE_ZLGCAN_EXPORT std::uint32_t ZCAN_TransmitFD(ChannelHandle, TransmitFd *records, std::uint32_t count)
{
    std::lock_guard lock(fake().mutex);
    for (std::uint32_t i = 0; i < count; ++i)
        fake().transmittedFd.push_back(records[i]);
    // The same scripted result serves ZCAN_Transmit.
    return fake().transmitResult;
}

FAKE_ZLGCAN_EXPORT std::uint32_t ZCAN_ReceiveFD(ChannelHandle, ReceiveFd *records, std::uint32_t count, int waitMs)
{
    std::lock_guard lock(fake().mutex);
    fake().receiveFdAsked.push_back(count);
    fake().receiveWaits.push_back(waitMs);
    return hand(fake().fdWaiting, kFdFrames, records, count);
}

#ifndef FAKE_ZLGCAN_WITHOUT_SET_VALUE
FAKE_ZLGCAN_EXPORT std::uint32_t ZCAN_SetValue(DeviceHandle, const char *path, const void *value)
{
    std::lock_guard lock(fake().mutex);
    const std::string key(path);
    // The value is read as a null-terminated string, so a setting passed as a binary number would
    // not be logged properly.
    record("ZCAN_SetValue(" + key + ", " + std::string(static_cast<const char *>(value)) + ")");
    // The condition groups as (every path refused or this path refused) ? 0 : 1. Paths match in
    // full, channel prefix included: refusing "1/initenal_resistance" leaves
    // "0/initenal_resistance" accepted.
    return fake().refuseEverySetValue || fake().refusedPaths.count(key) ? 0 : 1;
}
#endif
