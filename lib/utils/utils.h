#pragma once

// The utility library: free functions for paths, files, separated lists, number texts,
// formatting, the trace-viewer link and the deadline. Texts are 8-bit Latin-1 in
// std::string; the functions return new texts and never change their arguments.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IFsBackend;
class IClock;

using CStringArray = std::vector<std::string>;

// ---- Paths and files: the files are those of the backend given first --------------------

std::string UtilsGetDirectory(const std::string& path);
std::string UtilsGetFileName(const std::string& path);
std::string UtilsGetFileTitle(const std::string& path);
std::string UtilsRemoveExtension(const std::string& path);
// extension without its dot; the dot is added even when the extension is empty
std::string UtilsChangeExtension(const std::string& path, const std::string& extension);
std::string UtilsAppendPath(const std::string& folder, const std::string& name);
std::string UtilsMakePath(const std::string& folder, const std::string& title,
                          const std::string& extension);
// name may hold the wildcards * and ?; true when the first entry found is no plain folder
bool UtilsFileExists(IFsBackend& files, const std::string& name);
// copies data, times and mode of a regular file (anything else is not copied); never leaves
// a partial file in the destination's place
bool UtilsCopyFile(IFsBackend& files, const std::string& source, const std::string& destination);
// one line of a CR LF text file; false at the end of the file
bool UtilsReadLine(std::FILE* file, std::string& line);
// The path a write to path reaches: symbolic links in its last component are followed, also
// when the last one points to a file that does not exist yet; a path that is no link comes
// back as it is. Nothing (errno ELOOP) for a chain of more than 40 links.
std::optional<std::string> UtilsResolveLinks(IFsBackend& files, const std::string& path);

// ---- Separated lists -------------------------------------------------------------------

// field n (1-based); a comma separator falls back to ';' when the text holds no comma
std::string UtilsGetField(const std::string& text, int field, char separator, bool quotes);
// appends every field to array; returns the array's size afterwards, or 0 for an empty text
int UtilsSplit(const std::string& text, CStringArray& array, char separator, bool quotes);
int UtilsSplitByText(const std::string& text, CStringArray& array, const std::string& separator,
                     bool quotes);

// ---- Trimming ---------------------------------------------------------------------------

// White space as the C library's isspace knows it in the "C" locale.
constexpr std::string_view kUtilsWhiteSpace = " \t\n\v\f\r";
// The part of text without the given characters at either end. The result is a view into
// text, so it lives no longer than text does.
std::string_view UtilsTrim(std::string_view text, std::string_view characters = kUtilsWhiteSpace);

// ---- Numbers and checks ----------------------------------------------------------------

std::string UtilsLongToText(int32_t value);
// C library integer reading with that base (0 selects by prefix); saturates at the limits
int32_t UtilsTextToLong(const std::string& text, int base);
uint32_t UtilsTextToULong(const std::string& text, int base);
bool UtilsIsDigits(const char* text);  // absent: false; empty: true
bool UtilsIsDigits(const std::string& text);
bool UtilsIsEmpty(const char* text);  // absent or empty: true
bool UtilsIsEmpty(const std::string& text);
bool UtilsIsValidBlock(const void* address, size_t size, bool writable);
// text of the string-table entry, empty when there is none
std::string UtilsLoadText(unsigned id);

// ---- Formatting: results are cut to at most 4095 characters ------------------------------

std::string UtilsFormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string UtilsFormatResource(unsigned id, ...);

// ---- Trace-viewer link (the viewer whose title is "Vesk") ---------------------------------

constexpr uint32_t kUtilsTraceMessage = 0x464;  // WM_USER + 100
constexpr uint32_t kUtilsTraceCodeConnect = 2;
constexpr uint32_t kUtilsTraceCodeChar = 6;
constexpr uint32_t kUtilsTraceCodeCommand = 9;

// The link itself and its calls: tracelink.h.

// ---- Deadline --------------------------------------------------------------------------

uint32_t UtilsTimeoutFromNow(IClock& clock, uint32_t interval);
bool UtilsTimeoutReached(IClock& clock, uint32_t deadline);

// At most once every so many milliseconds of the clock it is given; not armed (0) until Set.
class CTimeout {
public:
    explicit CTimeout(IClock& clock) : m_clock(&clock) {}
    void Set(uint32_t interval);
    bool Expired() const;
    uint32_t Deadline() const { return m_dwTimeout; }

private:
    IClock* m_clock;
    uint32_t m_dwTimeout = 0;
};
