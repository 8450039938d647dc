// The values of the Grid Geometry, Grid Anchor and Sample popups, as the grid record holds them.
#pragma once

#include "params/ParamChoices.h"

#define ZM_CHOICE_ENUMERATOR(id, value, name) id = value,
enum { ZM_GEOMETRY_CHOICES(ZM_CHOICE_ENUMERATOR) };
enum { ZM_ANCHOR_CHOICES(ZM_CHOICE_ENUMERATOR) };
enum { ZM_SAMPLE_CHOICES(ZM_CHOICE_ENUMERATOR) };
#undef ZM_CHOICE_ENUMERATOR
