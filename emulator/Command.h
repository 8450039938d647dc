// One command in flight: the handle the plug-in passes back with every callback, and the
// record of what it took from the host, so that the host can tell whether all came back.
#pragma once

#include <string>
#include <vector>

#include "AE_Effect.h"
#include "emulator/SuiteLedger.h"

namespace zm {

class Checkouts;
class Host;

struct CommandContext {
    explicit CommandContext(Host& h) : host(h) {}

    Host& host;
    SuiteLedger suites;
    int addParamCalls = 0;
    Checkouts* checkouts = nullptr;  // the frame's checkouts, in render commands

    PF_ProgPtr Ref() { return reinterpret_cast<PF_ProgPtr>(this); }
    static CommandContext& FromRef(PF_ProgPtr ref) { return *reinterpret_cast<CommandContext*>(ref); }

    // The command running on this thread; null outside a command (and on worker threads).
    static CommandContext* Current();

    std::vector<std::string> Leftovers() const;
};

// Makes a context the current command of this thread for its lifetime.
class CurrentCommand {
public:
    explicit CurrentCommand(CommandContext& context);
    ~CurrentCommand();
    CurrentCommand(const CurrentCommand&) = delete;
    CurrentCommand& operator=(const CurrentCommand&) = delete;

private:
    CommandContext* previous_;
};

}  // namespace zm
