// A 64-bit position or size held into the 32-bit range of the host's rectangles and offsets.
#pragma once

#include <algorithm>
#include <cstdint>

#include "AE_Effect.h"

inline A_long Clamp32(int64_t v) { return static_cast<A_long>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
