// The global operator new and delete of the allocation tests. Only allocations made from the
// module's own code are counted and refused; the host's allocations always succeed.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "FailingNew.h"

namespace {

std::atomic<bool> armed{false};
std::atomic<long> left{0};
std::atomic<long> refused{0};
std::atomic<const void*> moduleBase{nullptr};

const void* BaseOf(const void* code) {
    Dl_info info{};
    return dladdr(code, &info) != 0 ? info.dli_fbase : nullptr;
}

bool Refuse(const void* caller) {
    if (!armed.load(std::memory_order_acquire)) return false;
    if (BaseOf(caller) != moduleBase.load()) return false;
    if (left.fetch_sub(1) > 0) return false;
    refused.fetch_add(1);
    return true;
}

void* Allocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

}  // namespace

namespace alloc_test {

void FailModuleAllocationsAfter(const void* moduleCode, long allowed) {
    moduleBase.store(BaseOf(moduleCode));
    left.store(allowed);
    refused.store(0);
    armed.store(true, std::memory_order_release);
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
