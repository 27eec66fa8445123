#pragma once

// The few snap7 client calls the S7 worker makes, declared here rather than taken from the
// library's C++ header, and a replaceable table through which the worker calls them.

#include <cstdint>

extern "C" {
using S7Object = std::uintptr_t;

S7Object Cli_Create();
// The library's header writes the handle as a reference; the C ABI passes its address. The call
// destroys the client and stores 0 in *client.
void Cli_Destroy(S7Object *client);
int Cli_SetParam(S7Object client, int paramNumber, void *value);
int Cli_SetConnectionType(S7Object client, std::uint16_t connectionType);
int Cli_ConnectTo(S7Object client, const char *address, int rack, int slot);
int Cli_ReadArea(S7Object client, int area, int dbNumber, int start, int amount, int wordLen, void *data);
int Cli_WriteArea(S7Object client, int area, int dbNumber, int start, int amount, int wordLen, void *data);
int Cli_Disconnect(S7Object client);
int Cli_ErrorText(int error, char *text, int textLength);
}

namespace tmsl::S7 {

// Parameter numbers of Cli_SetParam: the remote port is a 16-bit value, the time-outs 32-bit
// milliseconds.
enum Snap7Param : int { RemotePort = 2, PingTimeout = 3, SendTimeout = 4, ReceiveTimeout = 5 };
// Word lengths of Cli_ReadArea and Cli_WriteArea.
enum Snap7WordLength : int { WordLengthBit = 1, WordLengthByte = 2 };

// The library calls as function pointers. Every call may block for up to the client's time-outs,
// so in debug builds each one asserts that it does not run on the GUI thread.
struct Snap7Api {
    S7Object (*Cli_Create)() = &::Cli_Create;
    void (*Cli_Destroy)(S7Object *client) = &::Cli_Destroy;
    int (*Cli_SetParam)(S7Object client, int paramNumber, void *value) = &::Cli_SetParam;
    int (*Cli_SetConnectionType)(S7Object client, std::uint16_t connectionType) = &::Cli_SetConnectionType;
    int (*Cli_ConnectTo)(S7Object client, const char *address, int rack, int slot) = &::Cli_ConnectTo;
    int (*Cli_ReadArea)(S7Object client, int area, int dbNumber, int start, int amount, int wordLen,
                        void *data) = &::Cli_ReadArea;
    int (*Cli_WriteArea)(S7Object client, int area, int dbNumber, int start, int amount, int wordLen,
                         void *data) = &::Cli_WriteArea;
    int (*Cli_Disconnect)(S7Object client) = &::Cli_Disconnect;
    int (*Cli_ErrorText)(int error, char *text, int textLength) = &::Cli_ErrorText;

    S7Object create() const;
    void destroy(S7Object *client) const;
    int setParam(S7Object client, int paramNumber, void *value) const;
    int setConnectionType(S7Object client, std::uint16_t connectionType) const;
    int connectTo(S7Object client, const char *address, int rack, int slot) const;
    int readArea(S7Object client, int area, int dbNumber, int start, int amount, int wordLen, void *data) const;
    int writeArea(S7Object client, int area, int dbNumber, int start, int amount, int wordLen, void *data) const;
    int disconnect(S7Object client) const;
    int errorText(int error, char *text, int textLength) const;
};

// The table in use: the library's own functions unless a test replaced it.
const Snap7Api &snap7();
// Replaces the table (a copy is kept); a default-made Snap7Api restores the library. Only while no
// worker is running.
void setSnap7Api(const Snap7Api &api);

} // namespace tmsl::S7
