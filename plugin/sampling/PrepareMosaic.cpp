#include "sampling/PrepareMosaic.h"

#include <algorithm>

#include "AE_EffectSuites.h"
#include "sampling/MosaicBand.h"
#include "sampling/MosaicJob.h"
#include "sampling/MosaicLayout.h"
#include "suites/AEGP_SuiteHandler.h"
#include "suites/WorldFormat.h"

namespace {

// Has the host run every band; when it reports a failure, whether or not some bands ran,
// all of them run again here, which gives the same table.
template <class Pixel>
void SampleBands(const PF_Iterate8Suite2& iterate, MosaicJob& job) {
    if (iterate.iterate_generic(job.bandCount, &job, MosaicBandFn<Pixel>) != PF_Err_NONE) {
        for (int32_t band = 0; band < job.bandCount; ++band) {
            MosaicBand<Pixel>(job, band);
        }
    }
}

}  // namespace

void PrepareMosaic(PF_InData* in_data, GridInfo& info, PF_LayerDef* output, PF_PixelFormat format,
                   std::vector<MosaicColor>& table, LatticeAxes& axes, Shortcuts shortcuts,
                   BandFollowUp followUp, SamplingShortcuts sampling) {
    axes = LatticeAxes{};
    MosaicJob job{};
    if (!MosaicLayout(info, output->width, output->height, table, job)) {
        return;
    }
    job.shortcuts = shortcuts;
    job.followUp = followUp;
    job.sampling = sampling;
    if (shortcuts == Shortcuts::On) {
        axes = MeasureLatticeAxes(info, std::min(job.left, 0), std::min(job.top, 0),
                                  std::max(job.right, output->width), std::max(job.bottom, output->height));
        job.axes = HasAxes(axes) ? &axes : nullptr;
    }
    if (followUp.sized != nullptr) {
        followUp.sized(followUp.context, job, format, output->width, output->height);
    }
    // The 8-bit iteration suite serves every depth.
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const PF_Iterate8Suite2& iterate = *suites.Iterate8Suite2();
    WithPixelType(format, [&](auto pixel) { SampleBands<typename decltype(pixel)::type>(iterate, job); });
    // Published only now that every band has returned.
    info.cells = table.data();
}
