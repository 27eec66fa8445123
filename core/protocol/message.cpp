#include "core/protocol/message.h"

#include <cstdlib>

namespace tmsl {

namespace {

using Pair = std::pair<QString, QVariant>;

// Trivially destructible, so that it stays readable while the thread's other objects are
// destroyed; the closer below frees its block once and marks it closed.
struct SpareBlock {
    void *block = nullptr;
    qsizetype capacity = 0;
    bool closed = false;
};
constinit thread_local SpareBlock spare;

struct SpareBlockCloser {
    ~SpareBlockCloser()
    {
        std::free(spare.block);
        spare.block = nullptr;
        spare.closed = true;
    }
};

} // namespace

void *takeSpareMessageBlock(qsizetype least, qsizetype *capacity)
{
    if (!spare.block || spare.capacity < least || spare.capacity / 2 > least)
        return nullptr;
    *capacity = spare.capacity;
    return std::exchange(spare.block, nullptr);
}

void keepSpareMessageBlock(void *block, qsizetype capacity)
{
    if (spare.closed || capacity > kSpareMessageBlockBytes / qsizetype(sizeof(Pair))) {
        std::free(block);
        return;
    }
    // Made with the first block kept, so that messages the thread destroys after it find the spare
    // closed and free their blocks themselves.
    static thread_local SpareBlockCloser closer;
    (void)closer;
    // The newest block stays: the next record is most likely of the same shape.
    std::free(std::exchange(spare.block, block));
    spare.capacity = capacity;
}

} // namespace tmsl
