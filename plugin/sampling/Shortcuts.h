// Whether a frame's passes take their shortcuts, each of which gives the same bits as the way
// round it. Off is for the tests that compare the two ways.
#pragma once

enum class Shortcuts { Off, On };

// The pixel pass's own shortcuts, each of which can be left out alone while the frame keeps the
// others: the row stretches that take one finished pixel, and the four-tile blend that leaves
// out the tiles of weight +0.
struct PixelShortcuts {
    bool rowSpans = true;
    bool sparseBlend = true;
};
