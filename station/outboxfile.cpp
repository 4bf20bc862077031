/*
 * Names the journal by the project's title; a path that yields no title gets the fixed name too.
 */
#include "station/outboxfile.h"

#include "lib/utils/utils.h"
#include "platform/process/programpath.h"

std::string StationOutboxFile(const std::string& project) {
    const std::string title = UtilsGetFileTitle(project);
    return UtilsMakePath(UtilsGetDirectory(PlatformProgramPath()), title.empty() ? "morlec" : title,
                         "outbox");
}
