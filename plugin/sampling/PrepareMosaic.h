// Filling the tile colour table of one frame from the source layer.
#pragma once

#include <vector>

#include "AE_Effect.h"
#include "grid/GridInfo.h"
#include "sampling/BandFollowUp.h"
#include "sampling/LatticeAxes.h"
#include "sampling/MosaicColor.h"
#include "sampling/Shortcuts.h"

// Sizes the table for the output world, whose pixels are of format, measures the frame's axes with the
// shortcuts (over the pixels the bands visit and the output's, where the grid's axes separate; none
// otherwise), has the host sample the table band by band on its threads, each band followed by followUp's
// share of it, and only then points info.cells at the table. sampling chooses among Average sampling's
// walks with the shortcuts on. A refused table leaves info.cells null, so the frame passes the layer
// through, and no axes; followUp is not called. Exceptions from the host interface or from allocation
// pass on.
void PrepareMosaic(PF_InData* in_data, GridInfo& info, PF_LayerDef* output, PF_PixelFormat format,
                   std::vector<MosaicColor>& table, LatticeAxes& axes, Shortcuts shortcuts = Shortcuts::On,
                   BandFollowUp followUp = BandFollowUp{}, SamplingShortcuts sampling = SamplingShortcuts{});
