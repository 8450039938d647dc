// Sizing the tile colour table of one frame over the lattice window that can touch the
// output, and preparing the job that every band reads.
#pragma once

#include <cstdint>
#include <vector>

#include "grid/GridInfo.h"
#include "sampling/MosaicColor.h"
#include "sampling/MosaicJob.h"

// Clears info.cells, then either sizes the table (all entries zero), writes the lattice
// window into info and the whole job and returns true, or refuses the frame and returns
// false: when the window would be more than 1e7 lattice units across, when a corner of it is
// not a finite lattice position within the 32-bit range, or when the table would hold more
// than 2 x visited pixels + 4096 entries. The window and the table are this output's; the
// extent and the count are judged for the layer and this output together, so that every
// tile of a frame gets the whole frame's answer. A refused frame passes the layer through.
bool MosaicLayout(GridInfo& info, int32_t width, int32_t height, std::vector<MosaicColor>& table,
                  MosaicJob& job);
