#pragma once

// Whole-file reading of the profile files. Writes replace the whole file through
// UtilsReplaceFile, which never leaves a half-written file behind.

#include <string>

enum class ProfileFileState { Read, Missing, Unreadable };

// Reads the file's bytes into content (emptied first). Missing: no file of that name, which
// a write may create; Unreadable: a folder, no permission or a read error, which a write
// must not replace.
ProfileFileState ProfileReadFile(const std::string& path, std::string& content);
