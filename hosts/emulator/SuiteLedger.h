// What one command acquired of the host's suites and has not released yet.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zm {

class SuiteLedger {
public:
    void Acquired(const std::string& name, int version);
    // False when the suite is not held under that name and version.
    bool Released(const std::string& name, int version);

    int acquires(const std::string& name) const;
    // One line for every suite held more often than released, or released more often than held.
    std::vector<std::string> Leftovers() const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, int> held_;
    std::map<std::string, int> acquires_;
    std::vector<std::string> unmatched_;
};

}  // namespace zm
