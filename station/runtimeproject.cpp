#include "station/runtimeproject.h"

#include "platform/odk/odkbackend.h"

namespace {

// The message boxes of a take-over that found nothing to take over.
constexpr const char* kTextNoRuntimeProject =
    "Es l\xE4uft kein WinCC-Projekt, das \xFC"
    "bernommen werden k\xF6nnte.";
constexpr const char* kTextRuntimeNoAnswer =
    "WinCC antwortet nicht. Das laufende Projekt ist nicht bekannt.";

}  // namespace

std::optional<std::string> AskRuntimeProject(CWinCCConnection& connection, IStationView& view) {
    std::string path;
    CMN_ERROR error{};
    // A runtime that runs a project under an empty name offers nothing to take over either.
    if (connection.GetRuntimeProject(path, &error) && !path.empty()) return path;
    view.ShowMessageBox(error.dwError1 == kOdkErrNoAnswer ? kTextRuntimeNoAnswer
                                                          : kTextNoRuntimeProject);
    return std::nullopt;
}
