/*
 * Explains an empty recipient list; reachable matters only when targets is 0.
 */
#include "station/targetlistnote.h"

std::string TargetListNote(bool reachable, size_t targets) {
    if (targets > 0) return std::string();
    return reachable ? "Tavrix meldet keine Empf\xE4nger" : "Tavrix nicht erreichbar";
}
