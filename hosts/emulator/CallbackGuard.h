// The host's side of a callback the module calls. Nothing the host's own work throws may cross
// into the module, whose frames may be C, or a destructor that checks a layer back in: an
// exception there ends the process. Running out of memory is answered as such, and anything
// else as a failure of the host.
#pragma once

#include <new>

#include "AE_Effect.h"

namespace zm {

template <class Result, class Body>
Result Guarded(Result outOfMemory, Result failed, const Body& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    } catch (...) {
        return failed;
    }
}

template <class Body>
PF_Err GuardedCallback(const Body& body) noexcept {
    return Guarded<PF_Err>(PF_Err_OUT_OF_MEMORY, PF_Err_INTERNAL_STRUCT_DAMAGED, body);
}

}  // namespace zm
