// The host's basic suite: the one table of functions through which every other suite is
// acquired and released by name and version.
#pragma once

#include "A.h"

typedef int32_t int32;
typedef uint8_t uint8;

// The error type of the basic suite is a plain 32-bit integer; 0 means success. The host does
// not tell the value it answers for an unknown suite: kSPSuiteNotFoundError is ours.
typedef int32 SPErr;
typedef uint8 SPBoolean;

enum {
    kSPNoError = 0,
    kSPSuiteNotFoundError = 0x53214e46  // 'S!NF'
};

#define kSPBasicSuite "SP Basic Suite"
#define kSPBasicSuiteVersion 4

typedef struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, int32 version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32 version);
    SPBoolean (*IsEqual)(const char* token1, const char* token2);
    SPErr (*AllocateBlock)(size_t size, void** block);
    SPErr (*FreeBlock)(void* block);
    SPErr (*ReallocateBlock)(void* block, size_t newSize, void** newblock);
    SPErr (*Undefined)(void);
} SPBasicSuite;
