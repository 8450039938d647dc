// zmosaic's picture library (cli/pictures), beside the zmosaic executable, loaded the first
// time a picture is read, written or made.
#pragma once

#include "cli/pictures/PictureFunctions.h"

namespace zm::cli {

// The library's functions, loading it on the first call; throws std::runtime_error naming the
// library and the cause when it cannot be loaded, on that call and every later one.
const PictureFunctions& Pictures();

}  // namespace zm::cli
