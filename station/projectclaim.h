#pragma once

// One instance per project, as the station sees it: the claim on the endpoint that the
// window caption names. The application implements it over its single-instance endpoint;
// tests fake it. A station without one works for every project it is given.

#include <string>

class IProjectClaim {
public:
    virtual ~IProjectClaim() = default;

    // Makes this instance the one of the caption's project: takes the caption's endpoint and
    // gives up the one held for another caption. True when this instance may work for the
    // project (it holds the endpoint); false while another instance holds it or while the
    // endpoint cannot be served, since nothing then tells that no other instance pages.
    virtual bool TakeProject(const std::string& caption) = 0;
};
