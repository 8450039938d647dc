/*
 * Exports one constant table of picture functions under an unmangled C name, so it can be looked
 * up at run time.
 */
#include "cli/pictures/PictureFunctions.h"

extern "C" __attribute__((visibility("default"))) const zm::cli::PictureFunctions* zm_picture_functions() {
    using namespace zm::cli;
    static constexpr PictureFunctions functions{ReadPicture,       ReadPictureHeader, WritePicture,
                                                IsPictureFileName, DemoPicture,       ContactSheet};
    return &functions;
}
