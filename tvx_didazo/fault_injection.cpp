#include "tvx_didazo/fault_injection.h"

#include <atomic>
#include <cstdlib>

namespace tvx {

namespace {
std::atomic<int> failingAllocations{0};
std::atomic<int> allocationsBeforeFailing{0};
}  // namespace

void* AllocateWorkspaceBytes(std::size_t bytes) {
    int before = allocationsBeforeFailing.load();
    while (before > 0) {
        if (allocationsBeforeFailing.compare_exchange_weak(before, before - 1)) {
            return std::calloc(bytes, 1);
        }
    }
    int pending = failingAllocations.load();
    while (pending > 0) {
        if (failingAllocations.compare_exchange_weak(pending, pending - 1)) return nullptr;
    }
    return std::calloc(bytes, 1);
}

namespace testing {
void FailNextAllocations(int count, int after) {
    allocationsBeforeFailing.store(count > 0 ? after : 0);
    failingAllocations.store(count);
}
}  // namespace testing

}  // namespace tvx
