// Allocation failure for tests: this binary replaces the global operator new, and the loaded
// module's allocations go through it. Once armed, the module may allocate a given number of
// times more; every allocation after that fails as an exhausted heap does.
#pragma once

namespace alloc_test {

// moduleCode is any address inside the loaded module, such as one of its entry points.
void FailModuleAllocationsAfter(const void* moduleCode, long allowed);
void AllowAllAllocations();
// Allocations of the module refused since the last arming.
long RefusedAllocations();

}  // namespace alloc_test
