#include "platform/info/windowkeeper.h"

#include <atomic>

namespace {

// Set and read on the thread of the windows; atomic, so that a keeper handed in by another
// thread's start is seen whole.
std::atomic<IInfoWindowKeeper*> g_keeper{nullptr};

}  // namespace

void InfoSetWindowKeeper(IInfoWindowKeeper* keeper) {
    g_keeper.store(keeper);
}

IInfoWindowKeeper* InfoWindowKeeper() {
    return g_keeper.load();
}
