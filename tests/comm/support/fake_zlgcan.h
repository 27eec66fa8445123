#pragma once

// The control record of the fake zlgcan library that the tests build (fake_zlgcan.cpp): the test
// scripts the answers of the thirteen ZCAN_* functions here and reads back what the driver passed.
// The driver finds the library through its own loader; the test takes this record from the same
// loaded library through fakeVendorControl. Plain C++, shared by the library and the tests.

#include "comm/can/zlg_api.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tmsl::test {

struct FakeZlgcan {
    std::mutex mutex;

    // ZCAN_OpenDevice answers 0 while set, else a handle made of the device type and index.
    bool refuseOpenDevice = false;
    // ZCAN_InitCAN answers 0 while set, else a channel handle of the device handle and channel.
    bool refuseInitCan = false;
    std::uint32_t startResult = 1;
    std::uint32_t resetResult = 1;
    // ZCAN_SetValue answers 0 for these paths ("1/initenal_resistance") and for every path while
    // refuseEverySetValue is set.
    std::set<std::string> refusedPaths;
    bool refuseEverySetValue = false;

    std::uint32_t errorInfoResult = 1;
    std::uint32_t errorCode = 0;
    std::uint32_t statusResult = 1;
    std::uint8_t receiveErrors = 0;
    std::uint8_t transmitErrors = 0;

    // Records waiting per frame type (0 classic, 1 FD); ZCAN_GetReceiveNum answers their count
    // unless a fixed count is set, and ZCAN_Receive(FD) hands out at most the records asked for
    // unless a fixed answer is set.
    std::deque<ZlgApi::Receive> classicWaiting;
    std::deque<ZlgApi::ReceiveFd> fdWaiting;
    std::map<std::uint8_t, std::uint32_t> fixedReceiveNum;
    std::map<std::uint8_t, std::uint32_t> fixedReceiveAnswer;
    // The counts the driver asked ZCAN_Receive and ZCAN_ReceiveFD for, and their waits.
    std::vector<std::uint32_t> receiveAsked;
    std::vector<std::uint32_t> receiveFdAsked;
    std::vector<int> receiveWaits;

    std::uint32_t transmitResult = 1;
    std::vector<ZlgApi::Transmit> transmitted;
    std::vector<ZlgApi::TransmitFd> transmittedFd;

    // The set-up calls in order: "ZCAN_OpenDevice(4, 0)", "ZCAN_CloseDevice(4, 0)",
    // "ZCAN_InitCAN(4, 0, 1)", "ZCAN_StartCAN(4, 0, 1)", "ZCAN_ResetCAN(4, 0, 1)" (device type,
    // device index, channel) and "ZCAN_SetValue(0/baud_rate, 500000)".
    std::vector<std::string> calls;
    // The initialisation records, in call order.
    std::vector<std::array<std::uint8_t, 32>> initRecords;

    void reset()
    {
        std::lock_guard lock(mutex);
        refuseOpenDevice = false;
        refuseInitCan = false;
        startResult = 1;
        resetResult = 1;
        refusedPaths.clear();
        refuseEverySetValue = false;
        errorInfoResult = 1;
        errorCode = 0;
        statusResult = 1;
        receiveErrors = 0;
        transmitErrors = 0;
        classicWaiting.clear();
        fdWaiting.clear();
        fixedReceiveNum.clear();
        fixedReceiveAnswer.clear();
        receiveAsked.clear();
        receiveFdAsked.clear();
        receiveWaits.clear();
        transmitResult = 1;
        transmitted.clear();
        transmittedFd.clear();
        calls.clear();
        initRecords.clear();
    }
};

// The C function the fake exports beside the ZCAN_* functions: the one record of the loaded library.
inline constexpr char kFakeZlgcanControl[] = "fakeZlgcanControl";

} // namespace tmsl::test
