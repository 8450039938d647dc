#include "emulator/Command.h"

#include "emulator/Checkouts.h"

namespace zm {

namespace {
thread_local CommandContext* current = nullptr;
}

CommandContext* CommandContext::Current() { return current; }

std::vector<std::string> CommandContext::Leftovers() const {
    std::vector<std::string> lines = suites.Leftovers();
    if (checkouts != nullptr) {
        for (std::string& line : checkouts->Leftovers()) lines.push_back(std::move(line));
    }
    return lines;
}

CurrentCommand::CurrentCommand(CommandContext& context) : previous_(current) { current = &context; }

CurrentCommand::~CurrentCommand() { current = previous_; }

}  // namespace zm
