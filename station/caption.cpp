#include "station/caption.h"

#include "lib/utils/utils.h"
#include "pager/servername.h"

namespace {

constexpr unsigned kCaptionText = 109;

}  // namespace

std::string MakeCaption(const std::string& projectPath) {
    // A project on another computer is named by its server name, so that two stations of a
    // redundant pair that run the same project file still tell their windows apart.
    std::string name = PagerServerName(projectPath);
    if (name.empty()) name = UtilsGetFileTitle(projectPath);
    return UtilsFormatResource(kCaptionText, name.c_str());
}
