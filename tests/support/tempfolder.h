#pragma once

// Folders a test owns for its lifetime: removed with everything in them afterwards.

#include <optional>
#include <string>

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
