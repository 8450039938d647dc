// zmosaic info: what the module tells the host about itself, as text or JSON.
#pragma once

#include <ostream>

#include "cli/effect/EffectInfo.h"

namespace zm::cli {

void PrintInfo(const Description& info, std::ostream& out);
void PrintInfoJson(const Description& info, std::ostream& out);

}  // namespace zm::cli
