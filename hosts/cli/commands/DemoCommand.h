// zmosaic demo: the built-in picture rendered with each geometry and a few telling settings,
// and a contact sheet of them all.
#pragma once

#include <ostream>
#include <string>

#include "emulator/Description.h"

namespace zm::cli {

// Writes the pictures and contact-sheet.png into folder (made when missing) and lists them
// on out; throws std::runtime_error when a render fails or a file cannot be written, having
// written none, nor left the folder it made.
void RunDemo(const std::string& folder, const Description& effect, int threads, std::ostream& out);

}  // namespace zm::cli
