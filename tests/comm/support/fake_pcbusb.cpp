// The fake PCBUSB library of the PCAN driver's tests: the eleven CAN_* functions of the PCAN-Basic
// interface answering from the script in fake_pcbusb.h. Built twice by the tests' CMake; the
// build with FAKE_PCBUSB_WITHOUT_ERROR_TEXT lacks CAN_GetErrorText.

#include "tests/comm/support/fake_pcbusb.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using namespace tmsl;
using namespace tmsl::PcanBasic;
using tmsl::test::FakePcbusb;
using tmsl::test::FakePcbusbMessage;

namespace {

// The record is a function-local static, so it is built on first use and lives as long as the
// loaded library. The CAN_* functions and the pointer from fakePcbusbControl all reach this same
// object.
FakePcbusb &fake()
{
    static FakePcbusb record;
    return record;
}

// digits is a minimum width without the 0x prefix: hexText(0x1c, 4) gives "0x001c", while a longer
// value is not cut.
std::string hexText(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, value);
    return text;
}

// Consumes one scripted status per call. It takes no lock itself, so the caller must already hold
// the record's mutex.
Status nextStatus(std::deque<Status> &statuses)
{
    if (statuses.empty())
        return kOk;
    const Status status = statuses.front();
    statuses.pop_front();
    return status;
}

// Takes the next scripted read, or the empty-queue status.
FakePcbusbMessage nextRead()
{
    int delayMs = 0;
    {
        // The delay is copied in a scope of its own so that the sleep runs without the mutex. Held
        // across the sleep, the lock would block the test and the other CAN_* calls for the whole
        // delay.
        std::lock_guard lock(fake().mutex);
        delayMs = fake().readDelayMs;
    }
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    std::lock_guard lock(fake().mutex);
    // Counted after the delay, and for empty reads too. The queue is also looked at only now, so a
    // message scripted during the sleep is still returned by this read.
    ++fake().readCalls;
    if (fake().reads.empty()) {
        FakePcbusbMessage empty;
        empty.status = kQueueEmpty;
        return empty;
    }
    FakePcbusbMessage message = fake().reads.front();
    fake().reads.pop_front();
    return message;
}

// A controller that refuses a write for bus off reports bus off in its status word too.
Status finishWrite(const FakePcbusbMessage &written)
{
    // Runs under the caller's lock. With the script {kBusOff, kOk} the first write is not
    // recorded, the second is, and busStatus still reports bus off afterwards, because a
    // successful write does not clear the bit.
    const Status status = nextStatus(fake().writeStatus);
    if (status == kOk)
        fake().written.push_back(written);
    if (status & kBusOff)
        fake().busStatus |= kBusOff;
    return status;
}

} // namespace

#define FAKE_PCBUSB_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_PCBUSB_EXPORT FakePcbusb *fakePcbusbControl()
{
    return &fake();
}

FAKE_PCBUSB_EXPORT Status CAN_Initialize(Handle channel, std::uint16_t btr0btr1, std::uint8_t, std::uint32_t,
                                         std::uint16_t)
{
    std::lock_guard lock(fake().mutex);
    fake().calls.push_back("CAN_Initialize(" + hexText(channel, 2) + ", " + hexText(btr0btr1, 4) + ")");
    // The status is not used up: each initialisation gets the same answer until the test changes
    // it. The call is logged even when that answer is a failure.
    return fake().initializeStatus;
}

FAKE_PCBUSB_EXPORT Status CAN_InitializeFD(Handle channel, char *timing)
{
    std::lock_guard lock(fake().mutex);
    fake().calls.push_back("CAN_InitializeFD(" + hexText(channel, 2) + ", " + std::string(timing) + ")");
    return fake().initializeStatus;
}

FAKE_PCBUSB_EXPORT Status CAN_Uninitialize(Handle channel)
{
    std::lock_guard lock(fake().mutex);
    fake().calls.push_back("CAN_Uninitialize(" + hexText(channel, 2) + ")");
    return kOk;
}

FAKE_PCBUSB_EXPORT Status CAN_GetStatus(Handle)
{
    std::lock_guard lock(fake().mutex);
    return fake().busStatus;
}

FAKE_PCBUSB_EXPORT Status CAN_Read(Handle, Message *message, Timestamp *timestamp)
{
    // An empty queue yields a default message, so the caller's record is then overwritten with
    // zeros as well.
    const FakePcbusbMessage read = nextRead();
    message->id = read.id;
    message->type = read.type;
    message->length = read.lengthOrDlc;
    // The size is that of the target array, so only as many leading bytes of the 64 scripted ones
    // are copied as the record holds.
    std::memcpy(message->data, read.data.data(), sizeof message->data);
    *timestamp = Timestamp{1234, 0, 567};
    return read.status;
}

FAKE_PCBUSB_EXPORT Status CAN_ReadFD(Handle, MessageFd *message, TimestampFd *timestamp)
{
    // Draws from the same queue as CAN_Read; the fd flag of a scripted message is not looked at.
    const FakePcbusbMessage read = nextRead();
    message->id = read.id;
    message->type = read.type;
    message->dlc = read.lengthOrDlc;
    std::memcpy(message->data, read.data.data(), sizeof message->data);
    *timestamp = 1234567;
    return read.status;
}

FAKE_PCBUSB_EXPORT Status CAN_Write(Handle, Message *message)
{
    std::lock_guard lock(fake().mutex);
    FakePcbusbMessage written;
    written.id = message->id;
    written.type = message->type;
    written.lengthOrDlc = message->length;
    // Copies the whole data array whatever the length says; the rest of the 64 bytes stays zero.
    std::memcpy(written.data.data(), message->data, sizeof message->data);
    return finishWrite(written);
}

FAKE_PCBUSB_EXPORT Status CAN_WriteFD(Handle, MessageFd *message)
{
    std::lock_guard lock(fake().mutex);
    FakePcbusbMessage written;
    written.id = message->id;
    written.type = message->type;
    written.lengthOrDlc = message->dlc;
    // Tells the two kinds apart in the shared written list, where lengthOrDlc keeps the raw DLC:
    // 15 stays 15, not 64.
    written.fd = true;
    std::memcpy(written.data.data(), message->data, sizeof message->data);
    return finishWrite(written);
}

FAKE_PCBUSB_EXPORT Status CAN_GetValue(Handle channel, std::uint8_t parameter, void *buffer, std::uint32_t length)
{
    std::lock_guard lock(fake().mutex);
    // find, unlike operator[], adds no entry for a parameter that was merely asked for.
    const auto answer = fake().values.find({channel, parameter});
    if (answer == fake().values.end())
        return FakePcbusb::kUnanswered;
    // The buffer is touched only on kOk. With two scripted bytes and a length of 4, two bytes are
    // copied and the last two keep their old content.
    if (answer->second.status == kOk)
        std::memcpy(buffer, answer->second.bytes.data(), std::min<std::size_t>(length, answer->second.bytes.size()));
    return answer->second.status;
}

FAKE_PCBUSB_EXPORT Status CAN_SetValue(Handle channel, std::uint8_t parameter, void *buffer, std::uint32_t length)
{
    std::lock_guard lock(fake().mutex);
    // Starting from zero gives the bytes a short buffer does not cover a defined value in the log;
    // of a longer buffer only the first four bytes count.
    std::uint32_t value = 0;
    std::memcpy(&value, buffer, std::min<std::size_t>(length, sizeof value));
    fake().calls.push_back("CAN_SetValue(" + hexText(channel, 2) + ", " + std::to_string(parameter) + ", "
                           + std::to_string(value) + ")");
    // operator[] creates an empty queue for an unscripted parameter, which nextStatus answers with
    // kOk. The queues are per parameter, not per channel.
    return nextStatus(fake().setValueStatus[parameter]);
}

#ifndef FAKE_PCBUSB_WITHOUT_ERROR_TEXT
FAKE_PCBUSB_EXPORT Status CAN_GetErrorText(Status error, std::uint16_t, char *buffer)
{
    std::lock_guard lock(fake().mutex);
    if (fake().fillErrorText) {
        // Fills the buffer to its last byte and leaves no terminator, so the caller has to bound
        // the text itself.
        std::memset(buffer, 'E', kErrorTextSize);
        return kOk;
    }
    const auto text = fake().errorTexts.find(error);
    if (text == fake().errorTexts.end())
        return FakePcbusb::kUnanswered;
    // snprintf cuts a long text to kErrorTextSize - 1 characters and always terminates it.
    std::snprintf(buffer, kErrorTextSize, "%s", text->second.c_str());
    return kOk;
}
#endif
