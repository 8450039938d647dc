// Choosing the geometry once, outside a loop or a pixel's whole path, rather than at every
// step: the code below the choice is compiled for one geometry.
#pragma once

#include <cstdint>

#include "grid/PopupValues.h"

template <int32_t Geometry>
struct GeometryTag {
    static constexpr int32_t value = Geometry;
};

// Calls f with the tag of the grid's geometry; a value that names none is taken as Square.
template <class F>
decltype(auto) WithGeometry(int32_t geometry, F&& f) {
    switch (geometry) {
        case GEOMETRY_DIAMOND: return f(GeometryTag<GEOMETRY_DIAMOND>{});
        case GEOMETRY_TRIANGLE: return f(GeometryTag<GEOMETRY_TRIANGLE>{});
        case GEOMETRY_HEX: return f(GeometryTag<GEOMETRY_HEX>{});
        default: return f(GeometryTag<GEOMETRY_SQUARE>{});
    }
}
