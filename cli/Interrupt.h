// Ctrl-C and termination while rendering: the signal is noted, and the render stops after
// the frame it is on, so that its temporary files are removed on the way out.
#pragma once

namespace zm::cli {

void CatchInterrupts();
// Throws std::runtime_error ("interrupted") when a signal has come.
void StopIfInterrupted();

}  // namespace zm::cli
