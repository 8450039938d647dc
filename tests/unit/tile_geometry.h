// Tiles as polygons in the grid's reference frame (the layer's pixels, where the output
// buffer's pixel (0, 0) lies at bufferLeft, bufferTop), straight from the geometry of each
// tiling, for checking the cell addressing against: nothing here uses the addressing code.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "grid/CellAddress.h"
#include "grid/GridInfo.h"
#include "grid/PopupValues.h"

struct Point {
    double x;
    double y;
};

inline const double SQRT3 = std::sqrt(3.0);

// Where a point given along the grid's axes, in cells, lies in the reference frame.
inline Point GridToPixel(const GridInfo& g, double u, double v) {
    const double ru = u * g.cellW;
    const double rv = v * g.cellH;
    return Point{g.originX + ru * g.cosRot - rv * g.sinRot, g.originY + ru * g.sinRot + rv * g.cosRot};
}

// The inverse: a point of the reference frame along the grid's axes, in cells.
inline Point PixelToGrid(const GridInfo& g, Point p) {
    const double dx = p.x - g.originX;
    const double dy = p.y - g.originY;
    return Point{(dx * g.cosRot + dy * g.sinRot) / g.cellW, (dy * g.cosRot - dx * g.sinRot) / g.cellH};
}

// The centre of the output buffer's pixel (x, y).
inline Point PixelCentre(const GridInfo& g, int32_t x, int32_t y) {
    return Point{(x + g.bufferLeft) + 0.5, (y + g.bufferTop) + 0.5};
}

// A lattice pair (a, b) of the geometry as a point along the grid's axes.
inline Point PairToGrid(int32_t geometry, double a, double b) {
    if (geometry == GEOMETRY_DIAMOND) {
        return Point{(a - b) / 2.0, (a + b) / 2.0};  // a = v + u, b = v - u
    }
    if (geometry == GEOMETRY_TRIANGLE || geometry == GEOMETRY_HEX) {
        return Point{a + b / 2.0, b * SQRT3 / 2.0};  // unit steps (1, 0) and (1/2, sqrt(3)/2)
    }
    return Point{a, b};
}

inline Point GridToPair(int32_t geometry, Point g) {
    if (geometry == GEOMETRY_DIAMOND) {
        return Point{g.y + g.x, g.y - g.x};
    }
    if (geometry == GEOMETRY_TRIANGLE || geometry == GEOMETRY_HEX) {
        return Point{g.x - g.y / SQRT3, 2.0 * g.y / SQRT3};
    }
    return g;
}

// The corners of a tile in buffer pixels, in order around it. Square and Diamond start at the
// site's lowest corner, so the sides are: low row, high column, high row, low column.
inline std::vector<Point> TilePolygon(const GridInfo& g, const CellAddress& cell) {
    const double c = cell.column;
    const double r = cell.row;
    std::vector<Point> corners;
    auto addPair = [&](double a, double b) {
        const Point q = PairToGrid(g.geometry, a, b);
        corners.push_back(GridToPixel(g, q.x, q.y));
    };
    if (g.geometry == GEOMETRY_HEX) {
        // Nearest-centre cell of a unit triangular lattice: a hexagon of circumradius 1/sqrt(3)
        // with two sides across the row direction.
        const Point centre = PairToGrid(g.geometry, c, r);
        for (int k = 0; k < 6; ++k) {
            const double angle = (30.0 + 60.0 * k) * std::numbers::pi / 180.0;
            corners.push_back(
                GridToPixel(g, centre.x + std::cos(angle) / SQRT3, centre.y + std::sin(angle) / SQRT3));
        }
    } else if (g.geometry == GEOMETRY_TRIANGLE) {
        if (cell.sub == 0) {
            addPair(c, r);
            addPair(c + 1, r);
            addPair(c, r + 1);
        } else {
            addPair(c + 1, r);
            addPair(c + 1, r + 1);
            addPair(c, r + 1);
        }
    } else {
        addPair(c, r);
        addPair(c + 1, r);
        addPair(c + 1, r + 1);
        addPair(c, r + 1);
    }
    return corners;
}

inline double Cross(Point a, Point b, Point p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

inline double SideLength(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Distance from p to the line through a and b.
inline double LineDistance(Point a, Point b, Point p) { return std::fabs(Cross(a, b, p)) / SideLength(a, b); }

// The point of the segment from a to b nearest to p.
inline Point NearestOnSegment(Point a, Point b, Point p) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return Point{a.x + t * dx, a.y + t * dy};
}

inline double SegmentDistance(Point a, Point b, Point p) {
    const Point q = NearestOnSegment(a, b, p);
    return std::hypot(p.x - q.x, p.y - q.y);
}

// Distance from p to the nearest side of the polygon.
inline double BoundaryDistance(const std::vector<Point>& poly, Point p) {
    double best = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < poly.size(); ++k) {
        best = std::min(best, SegmentDistance(poly[k], poly[(k + 1) % poly.size()], p));
    }
    return best;
}

// Whether p lies in the convex polygon or within tolerance pixels outside it.
inline bool InsideConvex(const std::vector<Point>& poly, Point p, double tolerance) {
    const double orientation = Cross(poly[0], poly[1], poly[2]) > 0.0 ? 1.0 : -1.0;
    for (size_t k = 0; k < poly.size(); ++k) {
        const Point a = poly[k];
        const Point b = poly[(k + 1) % poly.size()];
        if (orientation * Cross(a, b, p) / SideLength(a, b) < -tolerance) {
            return false;
        }
    }
    return true;
}

inline double PolygonArea(const std::vector<Point>& poly) {
    double twice = 0.0;
    for (size_t k = 0; k < poly.size(); ++k) {
        twice += Cross(Point{0.0, 0.0}, poly[k], poly[(k + 1) % poly.size()]);
    }
    return std::fabs(twice) / 2.0;
}

inline double Perimeter(const std::vector<Point>& poly) {
    double sum = 0.0;
    for (size_t k = 0; k < poly.size(); ++k) {
        sum += SideLength(poly[k], poly[(k + 1) % poly.size()]);
    }
    return sum;
}

// The Hex sites nearest to a buffer point, by distance between centres along the grid's axes
// in cells, searched over every site around it.
struct NearestSites {
    CellAddress nearest;
    double nearestSq;
    double secondSq;
};

inline NearestSites NearestHexCentres(const GridInfo& g, Point p) {
    const Point q = PixelToGrid(g, p);
    const int32_t r0 = static_cast<int32_t>(std::lround(2.0 * q.y / SQRT3));
    const int32_t c0 = static_cast<int32_t>(std::lround(q.x - r0 / 2.0));
    NearestSites found{
        {0, 0, 0}, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    for (int32_t r = r0 - 2; r <= r0 + 2; ++r) {
        for (int32_t c = c0 - 3; c <= c0 + 3; ++c) {
            const Point centre = PairToGrid(GEOMETRY_HEX, c, r);
            const double d = std::pow(q.x - centre.x, 2) + std::pow(q.y - centre.y, 2);
            if (d < found.nearestSq) {
                found.secondSq = found.nearestSq;
                found.nearestSq = d;
                found.nearest = CellAddress{c, r, 0};
            } else if (d < found.secondSq) {
                found.secondSq = d;
            }
        }
    }
    return found;
}
