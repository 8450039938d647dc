// Runs plug-in code linked into the caller as one command of a host: while the scope lives,
// the calling thread's current command is its own, so suites acquired through in_data's basic
// suite and iterate_generic find this host, its faults and its threads.
#pragma once

#include <string>
#include <vector>

#include "AE_Effect.h"
#include "emulator/Command.h"
#include "emulator/Host.h"

namespace zm {

class CommandScope {
public:
    explicit CommandScope(Host& host);
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

    // The in_data the host would pass to this command.
    PF_InData* in_data() { return &in_; }
    CommandContext& context() { return context_; }

    // What the command has acquired so far and not given back, one line each.
    std::vector<std::string> Leftovers() const { return context_.Leftovers(); }

private:
    CommandContext context_;
    PF_InData in_;
    CurrentCommand current_;
};

}  // namespace zm
