// The host's basic suite: the one table of functions through which every other suite is
// acquired and released by name and version.
#pragma once

#include "A.h"

// The error type of the basic suite is a plain 32-bit integer; 0 means success. We chose the
// value kSPNoError for success and kSPSuiteNotFoundError for an unknown suite.
typedef int32_t SPErr;
typedef int32_t SPBoolean;

enum {
    kSPNoError = 0,
    kSPSuiteNotFoundError = 0x53214e46  // 'S!NF'
};

typedef struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
    SPBoolean (*IsEqual)(const char* token1, const char* token2);
    SPErr (*AllocateBlock)(size_t size, void** block);
    SPErr (*FreeBlock)(void* block);
    SPErr (*ReallocateBlock)(void* block, size_t newSize, void** newblock);
    SPErr (*Undefined)(void);
} SPBasicSuite;
