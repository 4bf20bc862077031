#pragma once

// The copy of a file that another station keeps: taken only when it is a regular file of a
// bounded size that did not change while it was read and that reads as a file of its kind,
// and then put in the destination's place whole, with the source's times and mode.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class IFsBackend;

enum class UtilsCopyOutcome {
    kCopied,
    kUnreadable,  // missing, no permission, or a read error
    kNotRegular,  // a folder, FIFO, device or socket (a link counts as what it leads to)
    kTooLarge,    // more than the limit, also when it grew while it was read
    kChanged,     // its size or time changed while it was read: the copy would be torn
    kRefused,     // the content is no file of its kind
    kNotWritten,  // the destination could not be written; it stays as it was
};

// A short text for a diagnostics line ("no regular file").
std::string UtilsCopyOutcomeText(UtilsCopyOutcome outcome, uint64_t maxSize);

// Reads the source whole, never waiting on it (a FIFO or device is refused before a byte is
// read) and never holding more than maxSize bytes of it, checks that its size and time are
// what they were when it was opened, asks accept about the content, and only then replaces
// the destination atomically. Anything but Copied leaves the destination untouched.
UtilsCopyOutcome UtilsCopyFileChecked(IFsBackend& files, const std::string& source,
                                      const std::string& destination, uint64_t maxSize,
                                      const std::function<bool(std::string_view)>& accept);
