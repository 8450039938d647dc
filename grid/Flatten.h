// Marks a function that runs once per pixel: everything it calls is inlined into it, so the
// pixel's whole path is one body. Compilers without the attribute build it as an ordinary
// function.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define ZM_FLATTEN [[gnu::flatten]]
#else
#define ZM_FLATTEN
#endif
