/*
 * Builds the context first, because in_data and the thread's current command need it.
 */
#include "emulator/CommandScope.h"

namespace zm {

CommandScope::CommandScope(Host& host) : context_(host), in_(host.InDataFor(context_)), current_(context_) {}

}  // namespace zm
