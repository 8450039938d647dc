// Writing every output pixel of a frame through the host's iteration suite for its depth.
#pragma once

#include "AE_Effect.h"
#include "grid/GridInfo.h"
#include "output/PixelTables.h"

// Returns what the host's iterate returned. Colours never come from src: the per-pixel
// functions read the tile colour table and the source named in info, and the arrays in tables
// that are filled here for the frame (a failed allocation for them throws std::bad_alloc
// before any pixel is written).
PF_Err IteratePixels(PF_InData* in_data, GridInfo& info, PixelTables& tables, PF_LayerDef* src,
                     PF_LayerDef* dst, Shortcuts shortcuts = Shortcuts::On);
