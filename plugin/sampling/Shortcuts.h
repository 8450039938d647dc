// Whether a frame's passes take their shortcuts, each of which gives the same bits as the way
// round it. Off is for the tests that compare the two ways.
#pragma once

enum class Shortcuts { Off, On };

// The ways Average sampling walks a band that stand in for an older shortcut, each on unless a
// test turns it off to compare it with the way it stands in for; all of them are off with the
// shortcuts.
struct SamplingShortcuts {
    bool runsInStep = true;  // two runs side by side added in lockstep rather than one by one
    bool provenRuns = true;  // owner runs guessed and proven rather than found or taken pixel by pixel
};

// The pixel pass's own shortcuts, each of which can be left out alone while the frame keeps the
// others: the row stretches that take one finished pixel, and the four-tile blend that leaves
// out the tiles of weight +0.
struct PixelShortcuts {
    bool rowSpans = true;
    bool sparseBlend = true;
};
