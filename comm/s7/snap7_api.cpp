/*
 * Routes the snap7 calls through a table of function pointers that can be swapped at run time.
 * Callers fetch the table with snap7 and use its methods, which check the calling thread in debug
 * builds and then call through the pointer. The table in use is an atomic pointer, so workers on
 * several threads can fetch it without a lock.
 */
#include "comm/s7/snap7_api.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace tmsl::S7 {

namespace {

// A blocking library call on the GUI thread would freeze every window for up to the time-out.
void assertOffGuiThread()
{
#ifndef QT_NO_DEBUG
    // Without an application object there is no GUI thread to protect, and the check passes.
    const QCoreApplication *app = QCoreApplication::instance();
    Q_ASSERT_X(!app || QThread::currentThread() != app->thread(), "snap7",
               "a snap7 call must not run on the GUI thread");
#endif
}

// Its member initializers point at the library's own functions.
const Snap7Api libraryApi;
std::atomic<const Snap7Api *> currentApi{&libraryApi};

} // namespace

const Snap7Api &snap7()
{
    return *currentApi.load();
}

void setSnap7Api(const Snap7Api &api)
{
    // Tables are kept for the life of the process: a worker that is still winding down may hold one.
    static std::vector<std::unique_ptr<const Snap7Api>> kept;
    // The vector may move its pointers as it grows, but the tables stay put, so references from
    // snap7 remain valid. It has no lock: calls to this function must not overlap.
    kept.push_back(std::make_unique<const Snap7Api>(api));
    currentApi.store(kept.back().get());
}

S7Object Snap7Api::create() const
{
    assertOffGuiThread();
    // Inside the struct this name means the member pointer and not the global function, so a
    // replaced table takes effect. The same holds for the methods below.
    return Cli_Create();
}

void Snap7Api::destroy(S7Object *client) const
{
    assertOffGuiThread();
    Cli_Destroy(client);
}

int Snap7Api::setParam(S7Object client, int paramNumber, void *value) const
{
    assertOffGuiThread();
    return Cli_SetParam(client, paramNumber, value);
}

int Snap7Api::setConnectionType(S7Object client, std::uint16_t connectionType) const
{
    assertOffGuiThread();
    return Cli_SetConnectionType(client, connectionType);
}

int Snap7Api::connectTo(S7Object client, const char *address, int rack, int slot) const
{
    assertOffGuiThread();
    return Cli_ConnectTo(client, address, rack, slot);
}

int Snap7Api::readArea(S7Object client, int area, int dbNumber, int start, int amount, int wordLen, void *data) const
{
    assertOffGuiThread();
    return Cli_ReadArea(client, area, dbNumber, start, amount, wordLen, data);
}

int Snap7Api::writeArea(S7Object client, int area, int dbNumber, int start, int amount, int wordLen, void *data) const
{
    assertOffGuiThread();
    return Cli_WriteArea(client, area, dbNumber, start, amount, wordLen, data);
}

int Snap7Api::disconnect(S7Object client) const
{
    assertOffGuiThread();
    return Cli_Disconnect(client);
}

int Snap7Api::errorText(int error, char *text, int textLength) const
{
    assertOffGuiThread();
    return Cli_ErrorText(error, text, textLength);
}

} // namespace tmsl::S7
