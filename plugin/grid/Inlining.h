// Inlining the code that runs once per pixel. ZM_FLATTEN marks a function whose every call is
// inlined into it, so the pixel's whole path is one body; ZM_ALWAYS_INLINE marks a function
// that is inlined wherever it is called, however large its caller. Compilers without the
// attributes build them as ordinary functions. ZM_NOINLINE keeps a function out of line, so that
// the short path beside its call stays short (flatten it too to have its own calls inlined).
// ZM_INLINE_LAMBDA, written after a lambda's parameter list, inlines the lambda wherever it is
// called. ZM_LIKELY(condition) lays out the code where the condition holds as the straight path,
// for a test whose other side would otherwise be laid out first.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define ZM_FLATTEN [[gnu::flatten]]
#define ZM_ALWAYS_INLINE [[gnu::always_inline]] inline
#define ZM_NOINLINE [[gnu::noinline]]
#define ZM_INLINE_LAMBDA __attribute__((always_inline))
#define ZM_LIKELY(condition) __builtin_expect(static_cast<bool>(condition), 1)
#else
#define ZM_FLATTEN
#define ZM_ALWAYS_INLINE inline
#define ZM_NOINLINE
#define ZM_INLINE_LAMBDA
#define ZM_LIKELY(condition) static_cast<bool>(condition)
#endif
