// One command in flight: the handle the plug-in passes back with every callback, and the
// record of what it took from the host, so that the host can tell whether all came back.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "emulator/Faults.h"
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

    // A call the command made that a strict host refuses or flags, named with its defect.
    void Violation(std::string line);
    // A fault of the host's that took effect.
    void Fired(FiredFault fault);

    // What the command did not give back, and every violation, one line each.
    std::vector<std::string> Leftovers() const;
    std::vector<FiredFault> FiredFaults() const;

private:
    mutable std::mutex mutex_;  // the callbacks of iterate may run on several threads
    std::vector<std::string> violations_;
    std::vector<FiredFault> fired_;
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
