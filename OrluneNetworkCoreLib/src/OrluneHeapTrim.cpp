#include "OrluneHeapTrim.h"

#include <malloc.h>

#include <atomic>
#include <memory>

#include <boost/asio/steady_timer.hpp>

#include "OrluneAsioLayer.h"
#include "OrluneGuard.h"

namespace {

std::atomic<bool> g_bPending{false};
std::atomic<std::uint64_t> g_nTrims{0};

}  // namespace

void COrluneHeapTrim::SetUpAllocator() {
    ::mallopt(M_ARENA_MAX, kArenas);
    // A fixed threshold also keeps the allocator from raising it after each
    // large block it frees, which would put the next queues in the arenas.
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBlockBytes));
}

void COrluneHeapTrim::NoteLinkClosed() {
    ORLUNE_GUARDED_VOID([] {
        // One trim for the whole burst: the closes after this one are in it.
        if (g_bPending.exchange(true)) {
            return;
        }
        auto timer = std::make_shared<boost::asio::steady_timer>(COrluneAsioLayer::GetInstance().GetIOService());
        timer->expires_after(kDelay);
        timer->async_wait([timer](const boost::system::error_code&) {
            g_bPending.store(false);
            ::malloc_trim(0);
            g_nTrims.fetch_add(1);
        });
    });
}

std::uint64_t COrluneHeapTrim::TrimsSoFar() {
    return g_nTrims.load();
}
