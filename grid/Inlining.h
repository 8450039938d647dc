// Inlining the code that runs once per pixel. ZM_FLATTEN marks a function whose every call is
// inlined into it, so the pixel's whole path is one body; ZM_ALWAYS_INLINE marks a function
// that is inlined wherever it is called, however large its caller. Compilers without the
// attributes build them as ordinary functions.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define ZM_FLATTEN [[gnu::flatten]]
#define ZM_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define ZM_FLATTEN
#define ZM_ALWAYS_INLINE inline
#endif
