// The choices of the effect's popups, each declared once, in the order the popup lists them:
// the name the value is known by in the code, the value the host hands over for it (the
// choice's place in the list, from 1) and the name the user sees. The parameter table makes
// the popups' lists from them, the grid the values it compares with, and the tools their
// names:
//
//   const char* const geometries[] = {ZM_GEOMETRY_CHOICES(ZM_CHOICE_NAME)};
#pragma once

#define ZM_GEOMETRY_CHOICES(X)      \
    X(GEOMETRY_SQUARE, 1, "Square") \
    X(GEOMETRY_DIAMOND, 2, "Diamond") X(GEOMETRY_TRIANGLE, 3, "Triangle") X(GEOMETRY_HEX, 4, "Hex")
#define ZM_ANCHOR_CHOICES(X) X(ANCHOR_VERTEX, 1, "Vertex") X(ANCHOR_FACE, 2, "Face")
#define ZM_SAMPLE_CHOICES(X) X(SAMPLE_AVERAGE, 1, "Average") X(SAMPLE_CENTER, 2, "Center")

#define ZM_CHOICE_NAME(id, value, name) name,

// A popup's list as the host takes it, "A|B|C": each name after a "|", from the first name on.
#define ZM_CHOICE_TEXT(id, value, name) "|" name
#define ZM_CHOICES_TEXT(CHOICES) (&CHOICES(ZM_CHOICE_TEXT)[1])

// Whether the values of a list run 1, 2, 3 ... in its order, as the host numbers a popup's choices.
#define ZM_CHOICE_VALUE_ITEM(id, value, name) value,
#define ZM_CHOICES_NUMBERED(CHOICES) ZmChoicesNumbered({CHOICES(ZM_CHOICE_VALUE_ITEM)})

template <int N>
constexpr bool ZmChoicesNumbered(const int (&values)[N]) {
    for (int i = 0; i < N; ++i) {
        if (values[i] != i + 1) return false;
    }
    return true;
}
static_assert(ZM_CHOICES_NUMBERED(ZM_GEOMETRY_CHOICES) && ZM_CHOICES_NUMBERED(ZM_ANCHOR_CHOICES) &&
                  ZM_CHOICES_NUMBERED(ZM_SAMPLE_CHOICES),
              "a popup's values are the places of its choices, from 1");
