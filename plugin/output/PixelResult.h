// The colour of one output pixel before it is stored at the output's depth.
#pragma once

// Straight (not premultiplied) in double precision, nominally 0 to 1 and not clamped. All zero
// is fully transparent black.
struct PixelResult {
    double alpha;
    double red;
    double green;
    double blue;
};
