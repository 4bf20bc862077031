#pragma once

// The single-instance endpoints as a station's test sees them: the captions that another
// instance holds, and every caption the station asked for.

#include <set>
#include <string>
#include <vector>

#include "station/projectclaim.h"

class FakeProjectClaim : public IProjectClaim {
public:
    bool TakeProject(const std::string& caption) override {
        asked.push_back(caption);
        if (heldElsewhere.count(caption) != 0) return false;
        held = caption;
        return true;
    }

    std::set<std::string> heldElsewhere;  // captions another instance runs
    std::string held;                     // the caption this instance holds
    std::vector<std::string> asked;
};
