// One entry of the tile colour table: the colour of one tile, premultiplied by its alpha.
#pragma once

struct MosaicColor {
    float red;    // red x alpha
    float green;  // green x alpha
    float blue;   // blue x alpha
    float alpha;
};
