#pragma once

// The control record of the fake PCBUSB library that the tests build (fake_pcbusb.cpp): the test
// scripts the answers of the eleven CAN_* functions here and reads back what the driver asked for.
// The driver finds the library through its own loader; the test takes this record from the same
// loaded library through fakePcbusbControl. Plain C++, shared by the library and the tests.

#include "comm/can/pcan_basic.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tmsl::test {

// A message the fake hands to CAN_Read / CAN_ReadFD, or one the driver wrote.
struct FakePcbusbMessage {
    PcanBasic::Status status = 0;
    std::uint32_t id = 0;
    std::uint8_t type = 0;
    // The classic record's length, or the FD record's DLC.
    std::uint8_t lengthOrDlc = 0;
    std::array<std::uint8_t, 64> data{};
    bool fd = false;
};

struct FakePcbusbValue {
    PcanBasic::Status status = 0;
    std::vector<std::uint8_t> bytes;
};

struct FakePcbusb {
    // A parameter the script does not answer.
    static constexpr PcanBasic::Status kUnanswered = 0x8000000;

    std::mutex mutex;
    // Status of CAN_Initialize and CAN_InitializeFD.
    PcanBasic::Status initializeStatus = 0;
    // Statuses of the next CAN_SetValue calls per parameter; 0 once used up.
    std::map<std::uint8_t, std::deque<PcanBasic::Status>> setValueStatus;
    // CAN_GetValue answers per (handle, parameter); kUnanswered for any other. The bytes are
    // copied up to the caller's buffer length.
    std::map<std::pair<PcanBasic::Handle, std::uint8_t>, FakePcbusbValue> values;
    // Answers of the next reads; the receive-queue-empty status once used up.
    std::deque<FakePcbusbMessage> reads;
    // Each read sleeps this long first, like a slow driver call.
    int readDelayMs = 0;
    // CAN_GetStatus; a write refused for bus off sets the bus-off bit here as well.
    PcanBasic::Status busStatus = 0;
    // Statuses of the next writes; 0 once used up.
    std::deque<PcanBasic::Status> writeStatus;
    // CAN_GetErrorText: the text of a status, or (fillErrorText) all 512 bytes non-zero.
    std::map<PcanBasic::Status, std::string> errorTexts;
    bool fillErrorText = false;

    // Every message written, in order.
    std::vector<FakePcbusbMessage> written;
    // The set-up calls in order: "CAN_Initialize(0x51, 0x401c)", "CAN_InitializeFD(0x51, <text>)",
    // "CAN_Uninitialize(0x51)", "CAN_SetValue(0x51, 8, 1)".
    std::vector<std::string> calls;
    int readCalls = 0;

    void reset()
    {
        std::lock_guard lock(mutex);
        initializeStatus = 0;
        setValueStatus.clear();
        values.clear();
        reads.clear();
        readDelayMs = 0;
        busStatus = 0;
        writeStatus.clear();
        errorTexts.clear();
        fillErrorText = false;
        written.clear();
        calls.clear();
        readCalls = 0;
    }
};

// The C function the fake exports beside the CAN_* functions: the one record of the loaded library.
inline constexpr char kFakePcbusbControl[] = "fakePcbusbControl";
using FakePcbusbControlFn = FakePcbusb *(*)();

} // namespace tmsl::test
