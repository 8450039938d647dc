/*
 * Tracks which command runs on each thread and gathers, under one mutex, the violations and faults
 * reported to it.
 */
#include "emulator/Command.h"

#include "emulator/Checkouts.h"

namespace zm {

namespace {
thread_local CommandContext* current = nullptr;
}

CommandContext* CommandContext::Current() { return current; }

void CommandContext::Violation(std::string line) {
    std::lock_guard lock(mutex_);
    violations_.push_back(std::move(line));
}

void CommandContext::Fired(FiredFault fault) {
    std::lock_guard lock(mutex_);
    fired_.push_back(std::move(fault));
}

std::vector<FiredFault> CommandContext::FiredFaults() const {
    std::lock_guard lock(mutex_);
    return fired_;
}

std::vector<std::string> CommandContext::Leftovers() const {
    // Unreturned suites are listed first, then violations, then open checkouts; the lock is held
    // only while violations_ is read.
    std::vector<std::string> lines = suites.Leftovers();
    {
        std::lock_guard lock(mutex_);
        lines.insert(lines.end(), violations_.begin(), violations_.end());
    }
    if (checkouts != nullptr) {
        for (std::string& line : checkouts->Leftovers()) lines.push_back(std::move(line));
    }
    return lines;
}

CurrentCommand::CurrentCommand(CommandContext& context) : previous_(current) { current = &context; }

// Puts back the command that was current before, so nested scopes must end in reverse order on
// their own thread.
CurrentCommand::~CurrentCommand() { current = previous_; }

}  // namespace zm
