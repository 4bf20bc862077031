// Any text as a project file: it is read or refused, and what is read formats and reads
// back to the same project.

#include <cstdlib>
#include <string_view>

#include "sim/wincc/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wsim::SimProject project;
    std::string error;
    if (!wsim::ParseProject(std::string_view(reinterpret_cast<const char*>(data), size), &project,
                            &error))
        return 0;
    wsim::SimProject again;
    if (!wsim::ParseProject(wsim::FormatProject(project), &again, &error)) std::abort();
    if (again.messages.size() != project.messages.size() ||
        again.classes.size() != project.classes.size() || again.msgPriority != project.msgPriority)
        std::abort();
    for (size_t i = 0; i < project.messages.size(); ++i) {
        if (again.messages[i].blocks != project.messages[i].blocks ||
            again.messages[i].info != project.messages[i].info)
            std::abort();
    }
    return 0;
}
