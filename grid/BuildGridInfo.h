// Fills the grid part of a GridInfo from the effect's parameter values for one frame.
#pragma once

#include "AE_Effect.h"
#include "grid/GridInfo.h"

// Reads the downsample factor and output origin from in_data and the grid, sample, gap and
// antialiasing parameters from params; writes only the grid fields of info.
void BuildGridInfo(PF_InData* in_data, PF_ParamDef** params, GridInfo& info);
