// The values of the Grid Geometry, Grid Anchor and Sample popups, as the grid record holds them.
#pragma once

enum { GEOMETRY_SQUARE = 1, GEOMETRY_DIAMOND, GEOMETRY_TRIANGLE, GEOMETRY_HEX };
enum { ANCHOR_VERTEX = 1, ANCHOR_FACE };
enum { SAMPLE_AVERAGE = 1, SAMPLE_CENTER };
