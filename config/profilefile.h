#pragma once

// Whole-file access for the profile files. A write never leaves a half-written file behind:
// the new content goes to a temporary file in the same folder, which then replaces the file.

#include <string>

enum class ProfileFileState { Read, Missing, Unreadable };

// Reads the file's bytes into content (emptied first). Missing: no file of that name, which
// a write may create; Unreadable: a folder, no permission or a read error, which a write
// must not replace.
ProfileFileState ProfileReadFile(const std::string& path, std::string& content);

// Replaces the file's content: writes a temporary file beside it, flushes it to disk, keeps
// the old file's mode, renames it over the file and flushes the folder. On failure the file
// is left exactly as it was, the temporary file is removed, and the result is false.
bool ProfileReplaceFile(const std::string& path, const std::string& content);
