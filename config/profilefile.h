#pragma once

// Whole-file reading of the profile files. Writes replace the whole file through
// UtilsReplaceFile, which never leaves a half-written file behind.

#include <cstddef>
#include <string>

// The largest profile file that is read. A profile holds a few dozen settings; even with
// every text at its longest (59,999 characters) the largest section stays far below this, so
// a larger file is no profile of ours and is refused before it costs time or memory.
inline constexpr size_t kProfileMaxSize = 4 * 1024 * 1024;

class IFsBackend;

enum class ProfileFileState { kRead, kMissing, kUnreadable, kTooLarge };

// Reads the file's bytes into content (emptied first). Missing: no file of that name, which
// a write may create; Unreadable: a folder, no permission or a read error, and TooLarge: more
// than kProfileMaxSize bytes; a write must replace neither. error, when given, receives the
// errno of an Unreadable file (0 for one that is no regular file).
ProfileFileState ProfileReadFile(IFsBackend& files, const std::string& path, std::string& content,
                                 int* error = nullptr);
