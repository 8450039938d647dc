#include "suites/WorldFormat.h"

PF_PixelFormat WorldPixelFormat(const SPBasicSuite* basic, const PF_EffectWorld* world) {
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    if (basic == nullptr) return format;
    const void* suite = nullptr;
    basic->AcquireSuite(kPFWorldSuite, kPFWorldSuiteVersion2, &suite);
    if (suite != nullptr) {
        static_cast<const PF_WorldSuite2*>(suite)->PF_GetPixelFormat(world, &format);
        basic->ReleaseSuite(kPFWorldSuite, kPFWorldSuiteVersion2);
    }
    return format;
}
