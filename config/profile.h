#pragma once

// One profile file, known by its name only: every read and write goes straight to the file,
// so a change made by hand or a copy laid over the file is seen by the next read. A file
// larger than kProfileMaxSize is refused (the developer trace says so once for the memory of
// reports the profile is given) and reads as missing, so every setting takes its default.

#include <cstdint>
#include <memory>
#include <string>

class IFsBackend;
class CTooLargeReports;

class CProfile {
public:
    // The configuration file: the program file's path with the extension "cfg". Every read
    // and write goes to files, which must outlive the object.
    explicit CProfile(IFsBackend& files);
    // With a memory of its own: a too-large file is reported once for this object.
    CProfile(IFsBackend& files, std::string fileName);
    // With the owner's memory of reported files, which must outlive the object: a too-large
    // file is reported once for all the profiles that share it.
    CProfile(IFsBackend& files, std::string fileName, CTooLargeReports& reports);
    virtual ~CProfile();

    const std::string& GetFileName() const { return m_strFileName; }

    // The value, or the default when the file, section or key is missing; at most 59,999
    // characters.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultText) const;
    // The number the value begins with (0 when none), or the default when the key is missing.
    int32_t ReadInt(const std::string& section, const std::string& key, int32_t defaultValue) const;
    // A value equal to the default (nullptr: none) is not stored; nullptr as value removes
    // the entry. CR and LF in the value are written as blanks. Writers of one profile, also
    // in other processes, take turns, so no write undoes another. False when the file could
    // not be written; it is then unchanged, the developer trace has the line
    // "Writing <file> failed: <reason>", and error (when given) receives it without its line
    // end.
    bool WriteString(const std::string& section, const std::string& key, const char* value,
                     const char* defaultValue = nullptr, std::string* error = nullptr) const;

private:
    std::string Fetch(const std::string& section, const std::string& key,
                      const std::string& defaultText, size_t bufferSize) const;

    std::unique_ptr<CTooLargeReports> m_ownReports;  // only when none was handed in
    IFsBackend* m_files;
    CTooLargeReports* m_reports;
    std::string m_strFileName;
};
