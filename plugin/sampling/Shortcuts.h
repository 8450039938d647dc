// Whether a frame's passes take their shortcuts, each of which gives the same bits as the way
// round it. Off is for the tests that compare the two ways.
#pragma once

enum class Shortcuts { Off, On };
