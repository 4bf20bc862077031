#pragma once

// Folders a test owns for its lifetime, removed with everything in them afterwards, and
// whole-file reads and writes to look at the files in them byte for byte.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Makes a new folder /tmp/<prefix>-XXXXXX (or under $TMPDIR) of mode 0700 and returns its
// path, or an empty string when it could not be made. For a folder whose owner removes it
// itself; TempFolder is the usual way.
std::string MakeTempFolder(const std::string& prefix);

class TempFolder {
public:
    // A new folder made by MakeTempFolder; Valid() tells whether it could be made.
    explicit TempFolder(const std::string& prefix = "morlec-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Valid() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }
    // The path of the entry `name` (which need not exist) inside the folder.
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Makes or replaces the entry `name` with exactly these bytes; its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // The names of the folder's entries, to see that nothing was left behind.
    std::vector<std::string> Entries() const;
    size_t EntryCount() const { return Entries().size(); }

private:
    std::string m_path;
};

// A fresh temporary folder that is MORLEC_RUNTIME_DIR of this process and the programs it
// starts while the object lives; the previous value comes back at its end. The variable is
// process-wide, so only the test's main thread may make or end one, with no other thread
// of the test running.
class RuntimeFolder : public TempFolder {
public:
    explicit RuntimeFolder(const std::string& prefix = "morlec-runtime");
    ~RuntimeFolder();

private:
    std::optional<std::string> m_previous;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// Makes or replaces the file with exactly these bytes.
void WriteWholeFile(const std::string& path, const std::string& bytes);

// The temporary files (".tmp") an atomic write left in a folder.
size_t TemporaryFilesIn(const std::string& folder);
// Waits until the process has a temporary file of its own in the folder, as a writer that is
// killed halfway leaves one; false at a generous deadline. The temporary lives only while the
// file is written, so the folder is looked at closely.
bool WaitForTemporaryOf(const std::string& folder, long process);
