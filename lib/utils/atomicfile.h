#pragma once

// Replaces a file as a whole. The new content goes into a temporary file beside the target,
// named "<target>.<process id>.<number>.tmp", which is flushed to disk, renamed over the
// target once it is complete, and the folder flushed so that the rename survives a crash.
// Until Commit succeeds the target stays exactly as it was, so a write error, a full disk or
// a crash never leaves a half-written file in the target's place.
//
// A target that is a symbolic link is written through: the file the link points to is
// replaced and the link stays. A writer that was killed cannot remove its temporary file;
// the next writer of the same target removes every temporary file of it whose process no
// longer runs on this machine, and never one of a running process.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

class IFsBackend;
class IFsWriter;

class CUtilsAtomicFile {
public:
    // Creates the temporary file. It gets the mode of the regular file it will replace, or
    // 0666 less the process's umask for a new file.
    // files must outlive the object.
    CUtilsAtomicFile(IFsBackend& files, std::string target);
    // Removes the temporary file unless it was committed.
    ~CUtilsAtomicFile();
    CUtilsAtomicFile(const CUtilsAtomicFile&) = delete;
    CUtilsAtomicFile& operator=(const CUtilsAtomicFile&) = delete;

    // False once anything has failed; every later call then fails too.
    bool Ok() const { return m_ok; }
    // Why it failed, as the system's text of the first error ("No space left on device");
    // empty while nothing failed.
    std::string Reason() const;
    // Appends data to the new content.
    bool Write(std::string_view data);
    // The permission bits of the new file (the lower twelve bits of mode).
    bool SetMode(uint32_t mode);
    // The access and modification times of the new file, set after the last write.
    void SetTimes(const std::timespec& accessed, const std::timespec& modified);
    // Puts the new file in the target's place. False when the new file could not be
    // completed or renamed: the target is then left as it was.
    bool Commit();

private:
    // Records error as the cause of the failure, unless an earlier one is known.
    bool Fail(int error);

    IFsBackend& m_files;
    std::string m_target;
    std::string m_temporary;
    std::unique_ptr<IFsWriter> m_file;
    int m_error = 0;
    bool m_ok = false;
    bool m_committed = false;
    bool m_hasTimes = false;
    std::timespec m_accessed{};
    std::timespec m_modified{};
};

// Makes content the whole of the file at path through CUtilsAtomicFile; false when the file
// could not be replaced, which leaves it as it was. reason, when given, then receives why.
bool UtilsReplaceFile(IFsBackend& files, const std::string& path, std::string_view content,
                      std::string* reason = nullptr);
