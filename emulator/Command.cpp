#include "emulator/Command.h"

namespace zm {

namespace {
thread_local CommandContext* current = nullptr;
}

CommandContext* CommandContext::Current() { return current; }

std::vector<std::string> CommandContext::Leftovers() const { return suites.Leftovers(); }

CurrentCommand::CurrentCommand(CommandContext& context) : previous_(current) { current = &context; }

CurrentCommand::~CurrentCommand() { current = previous_; }

}  // namespace zm
