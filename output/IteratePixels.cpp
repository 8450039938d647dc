#include "output/IteratePixels.h"

#include "AE_EffectSuites.h"
#include "host/AEGP_SuiteHandler.h"
#include "host/WorldFormat.h"
#include "output/MosaicFunc.h"
#include "output/PixelTables.h"

// The output's depth picks the iteration suite and the per-pixel function; a format the host
// does not tell, or any other than 16 bits and float, is taken as 8 bits. The handler releases
// the suite on every way out, a missing suite's 516 included.
PF_Err IteratePixels(PF_InData* in_data, GridInfo& info, PixelTables& tables, PF_LayerDef* src,
                     PF_LayerDef* dst)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const PF_PixelFormat format = WorldPixelFormat(in_data->pica_basicP, dst);
    PreparePixelTables(info, tables, format, dst->width, dst->height);
    const A_long rows = dst->height;
    void* refcon = &info;
    if (format == PF_PixelFormat_ARGB64) {
        return suites.Iterate16Suite2()->iterate(in_data, 0, rows, src, nullptr, refcon,
                                                 MosaicFunc16, dst);
    }
    if (format == PF_PixelFormat_ARGB128) {
        return suites.IterateFloatSuite1()->iterate(in_data, 0, rows, src, nullptr, refcon,
                                                    MosaicFunc32, dst);
    }
    return suites.Iterate8Suite2()->iterate(in_data, 0, rows, src, nullptr, refcon, MosaicFunc8,
                                            dst);
}
