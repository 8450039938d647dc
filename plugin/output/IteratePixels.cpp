/*
 * Hands the host one PixelPass as refcon and lets its iteration suite call a per-pixel function
 * over the output. The format becomes a pixel tag, and that one tag selects both the suite and the
 * function, so their depths agree.
 */
#include "output/IteratePixels.h"

#include "AE_EffectSuites.h"
#include "output/MosaicFunc.h"
#include "output/PixelPass.h"
#include "suites/AEGP_SuiteHandler.h"
#include "suites/WorldFormat.h"

namespace {

// The iteration suite and the per-pixel function of each depth.
const PF_Iterate8Suite2* SuiteFor(AEGP_SuiteHandler& suites, PixelTag<PF_Pixel>) {
    return suites.Iterate8Suite2();
}
const PF_iterate16Suite2* SuiteFor(AEGP_SuiteHandler& suites, PixelTag<PF_Pixel16>) {
    return suites.Iterate16Suite2();
}
const PF_iterateFloatSuite1* SuiteFor(AEGP_SuiteHandler& suites, PixelTag<PF_PixelFloat>) {
    return suites.IterateFloatSuite1();
}
constexpr auto FuncFor(PixelTag<PF_Pixel>) { return MosaicFunc8; }
constexpr auto FuncFor(PixelTag<PF_Pixel16>) { return MosaicFunc16; }
constexpr auto FuncFor(PixelTag<PF_PixelFloat>) { return MosaicFunc32; }

}  // namespace

// The handler releases the suite on every way out, a missing suite's 516 included.
PF_Err IteratePixels(PF_InData* in_data, const GridInfo& info, const PixelTables& tables,
                     PF_PixelFormat format, PF_LayerDef* src, PF_LayerDef* dst) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    // The callbacks read this local through refcon, and it points into the arrays of tables, so
    // both must stay in place until iterate returns.
    PixelPass pass = PixelPassOf(info, tables);
    void* refcon = &pass;
    return WithPixelType(format, [&](auto pixel) {
        // 0 and dst->height give the progress range; the null area means the whole image.
        return SuiteFor(suites, pixel)
            ->iterate(in_data, 0, dst->height, src, nullptr, refcon, FuncFor(pixel), dst);
    });
}
