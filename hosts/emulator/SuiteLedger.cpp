/*
 * Keeps the balance of suite acquires and releases, per name and version, and turns it into report
 * lines. One mutex guards the shared state, so calls may come from several threads.
 */
#include "emulator/SuiteLedger.h"

namespace zm {

void SuiteLedger::Acquired(const std::string& name, int version) {
    std::lock_guard lock(mutex_);
    ++held_[{name, version}];
    // Counted by name alone and not lowered by a release, so this is a running total.
    ++acquires_[name];
}

bool SuiteLedger::Released(const std::string& name, int version) {
    std::lock_guard lock(mutex_);
    auto it = held_.find({name, version});
    // An entry stays at zero once fully released, so both cases mean not held, and the count
    // cannot go negative.
    if (it == held_.end() || it->second == 0) {
        unmatched_.push_back("\"" + name + "\" version " + std::to_string(version) +
                             " released without being held");
        return false;
    }
    --it->second;
    return true;
}

int SuiteLedger::acquires(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto it = acquires_.find(name);
    return it == acquires_.end() ? 0 : it->second;
}

std::vector<std::string> SuiteLedger::Leftovers() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines = unmatched_;
    for (const auto& [key, count] : held_) {
        if (count != 0) {
            lines.push_back("\"" + key.first + "\" version " + std::to_string(key.second) + " still held " +
                            std::to_string(count) + " time(s)");
        }
    }
    return lines;
}

}  // namespace zm
