// Basic integer and floating-point types of the host's effect interface.
// Our own declarations, written for this plug-in and its host emulator.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef uint8_t A_u_char;
typedef uint8_t A_Boolean;
typedef uint64_t A_u_longlong;
typedef A_long A_Err;
typedef double A_FpLong;
typedef float A_FpShort;
typedef void* A_Handle;
