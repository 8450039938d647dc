// Writing every output pixel of a frame through the host's iteration suite for its depth.
#pragma once

#include "AE_Effect.h"
#include "grid/GridInfo.h"
#include "output/PixelTables.h"

// The pixels of dst are of format, which picks the iteration suite and the per-pixel function.
// Returns what the host's iterate returned. Colours never come from src: the per-pixel
// functions read the tile colour table and the source named in info, and beside it the arrays
// the band pass filled into tables for the frame (PixelTablesFollowUp), when it did.
PF_Err IteratePixels(PF_InData* in_data, const GridInfo& info, const PixelTables& tables,
                     PF_PixelFormat format, PF_LayerDef* src, PF_LayerDef* dst);
