// Who the effect is to the host: its names, its maker's label, its version and the About text.
#pragma once

#include "AE_Effect.h"

#define ZM_DISPLAY_NAME "Zirva Mosaic"
#define ZM_MATCH_NAME "Zirva_Mosaic"
// The maker's label: the effect's category, and part of the About text, so it holds no '%'.
#define ZM_MAKER_LABEL "Zirva"
#define ZM_DESCRIPTION \
    "Turns the layer into Square / Diamond / Triangle / Hex tiles, each the colour of what it covers."

enum {
    ZM_MAJOR_VERSION = 1,
    ZM_MINOR_VERSION = 0,
    ZM_BUG_VERSION = 0,
    ZM_STAGE_VERSION = PF_Stage_RELEASE,
    ZM_BUILD_VERSION = 1
};

// Kind 'eFKT' and the host interface version the effect is written against.
enum {
    ZM_PLUGIN_KIND = 0x65464B54,
    ZM_API_VERSION = PF_PLUG_IN_VERSION,
    ZM_API_SUBVERSION = PF_PLUG_IN_SUBVERS,
    ZM_RESERVED_INFO = 8
};

// Three placeholders: version, sub-version, fix level. The carriage return breaks it in two.
#define ZM_ABOUT_FORMAT ZM_DISPLAY_NAME " v%d.%d.%d - " ZM_MAKER_LABEL "\r" ZM_DESCRIPTION
