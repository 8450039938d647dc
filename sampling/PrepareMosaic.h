// Filling the tile colour table of one frame from the source layer.
#pragma once

#include <vector>

#include "AE_Effect.h"
#include "grid/GridInfo.h"
#include "sampling/BandFollowUp.h"
#include "sampling/MosaicColor.h"
#include "sampling/Shortcuts.h"

// Sizes the table for the output world, has the host sample it band by band on its threads,
// each band followed by followUp's share of it, and only then points info.cells at it. A
// refused table leaves info.cells null, so the frame passes the layer through, and followUp
// is not called. Exceptions from the host interface or from allocation pass on.
void PrepareMosaic(PF_InData* in_data, GridInfo& info, PF_LayerDef* output, std::vector<MosaicColor>& table,
                   Shortcuts shortcuts = Shortcuts::On, BandFollowUp followUp = BandFollowUp{});
