// Allocation failure for tests: this binary replaces the global operator new, and the loaded
// module's allocations go through it. Once armed, the module (or the host linked into this
// binary) may allocate a given number of times more; every allocation after that fails as an
// exhausted heap does.
#pragma once

namespace alloc_test {

// moduleCode is any address inside the loaded module, such as one of its entry points.
void FailModuleAllocationsAfter(const void* moduleCode, long allowed);
// The allocations made from this binary's own code, the host's: the one after `allowed` more
// fails, and the rest succeed.
void FailOneHostAllocationAfter(long allowed);
void AllowAllAllocations();
// Allocations refused since the last arming.
long RefusedAllocations();

}  // namespace alloc_test
