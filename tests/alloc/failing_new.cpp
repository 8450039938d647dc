// The global operator new and delete of the allocation tests. Only allocations made from the
// code of the one file armed (the module, or this binary with the host in it) are counted and
// refused.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "FailingNew.h"

namespace {

std::atomic<bool> armed{false};
std::atomic<long> left{0};
std::atomic<long> refused{0};
std::atomic<const void*> armedBase{nullptr};  // of the file whose code's allocations fail
std::atomic<bool> once{false};                // disarmed after the first refusal

const void* BaseOf(const void* code) {
    Dl_info info{};
    return dladdr(code, &info) != 0 ? info.dli_fbase : nullptr;
}

bool Refuse(const void* caller) {
    if (!armed.load(std::memory_order_acquire)) return false;
    if (BaseOf(caller) != armedBase.load()) return false;
    if (left.fetch_sub(1) > 0) return false;
    if (once.load()) armed.store(false, std::memory_order_release);
    refused.fetch_add(1);
    return true;
}

void Arm(const void* code, long allowed, bool one) {
    armedBase.store(BaseOf(code));
    once.store(one);
    left.store(allowed);
    refused.store(0);
    armed.store(true, std::memory_order_release);
}

void* Allocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

}  // namespace

namespace alloc_test {

void FailModuleAllocationsAfter(const void* moduleCode, long allowed) { Arm(moduleCode, allowed, false); }

void FailOneHostAllocationAfter(long allowed) {
    Arm(reinterpret_cast<const void*>(&FailOneHostAllocationAfter), allowed, true);
}

void AllowAllAllocations() { armed.store(false, std::memory_order_release); }

long RefusedAllocations() { return refused.load(); }

}  // namespace alloc_test

void* operator new(std::size_t size) {
    void* p = Refuse(__builtin_return_address(0)) ? nullptr : Allocate(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* operator new[](std::size_t size) {
    void* p = Refuse(__builtin_return_address(0)) ? nullptr : Allocate(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Refuse(__builtin_return_address(0)) ? nullptr : Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Refuse(__builtin_return_address(0)) ? nullptr : Allocate(size);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
