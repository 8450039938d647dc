// What the picture library offers zmosaic: everything that reads, writes or makes a picture,
// so that OpenImageIO and the libraries it brings are loaded only by a run that needs them.
// The library exports one C function, kPictureFunctionsName, which returns the table.
#pragma once

#include "cli/pictures/ContactSheet.h"
#include "cli/pictures/DemoPicture.h"
#include "cli/pictures/PictureFile.h"

namespace zm::cli {

struct PictureFunctions {
    decltype(&ReadPicture) read;
    decltype(&ReadPictureHeader) readHeader;
    decltype(&WritePicture) write;
    decltype(&IsPictureFileName) isPictureFileName;
    decltype(&DemoPicture) demoPicture;
    decltype(&ContactSheet) contactSheet;
};

using PictureFunctionsEntry = const PictureFunctions* (*)();
constexpr const char* kPictureFunctionsName = "zm_picture_functions";

}  // namespace zm::cli
