#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "sim/wincc/control.h"
#include "sim/wincc/engine.h"
#include "tests/support/tempfolder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProject = "class 1 Alarm\nmessage 1001 1 1\ntext 1 Pumpe\n";

// One kind of file handed to the station as its project: how to make it, and what the error
// says after the file's name (empty: it loads).
struct FileCase {
    const char* name;
    std::function<std::string(const TempFolder&)> make;
    std::string error;
};

const FileCase kFileCases[] = {
    {"Device", [](const TempFolder&) { return std::string("/dev/zero"); },
     "is not a regular file (a device, pipe or socket), not a project file"},
    {"Folder",
     [](const TempFolder& dir) {
         fs::create_directory(dir.File("plant.sim"));
         return dir.File("plant.sim");
     },
     "is a folder, not a project file"},
    {"Fifo",
     [](const TempFolder& dir) {
         // Opening a pipe for reading would wait for a writer: the refusal must come at once.
         EXPECT_EQ(mkfifo(dir.File("plant.sim").c_str(), 0600), 0);
         return dir.File("plant.sim");
     },
     "is not a regular file (a device, pipe or socket), not a project file"},
    {"OversizedSparseFile",
     [](const TempFolder& dir) {
         const std::string file = dir.Write("plant.sim", kProject);
         fs::resize_file(file, wsim::kMaxProjectFileBytes + 1);
         return file;
     },
     "is larger than 256 MiB, the largest project file wincc-sim reads"},
    {"Missing", [](const TempFolder& dir) { return dir.File("plant.sim"); },
     "cannot read: No such file or directory"},
    {"SymlinkToAProjectFile",
     [](const TempFolder& dir) {
         fs::create_symlink(dir.Write("real.sim", kProject), dir.File("plant.sim"));
         return dir.File("plant.sim");
     },
     ""},
};

class ProjectFile : public ::testing::TestWithParam<FileCase> {
protected:
    TempFolder dir{"sim-project-file"};
};

TEST_P(ProjectFile, OnlyARegularFileOfSaneSizeLoads) {
    ASSERT_TRUE(dir.Valid());
    const std::string file = GetParam().make(dir);
    wsim::SimProject project;
    std::string error;
    const bool loaded = wsim::LoadProjectFile(file, &project, &error);
    if (GetParam().error.empty()) {
        ASSERT_TRUE(loaded) << error;
        ASSERT_EQ(project.messages.size(), 1u);
        EXPECT_EQ(project.messages[0].blocks[0], "Pumpe");
    } else {
        EXPECT_FALSE(loaded);
        EXPECT_EQ(error, file + ": " + GetParam().error);
        EXPECT_TRUE(project.messages.empty());
    }

    // The control command that runs a file refuses it alike, and a refused file leaves the
    // running project running.
    wsim::Engine engine;
    engine.Run(wsim::GenerateProject(3), "C:\\Projekte\\Alt.MCP");
    const SimControlResult run = wsim::RunControl(engine, {"run", file});
    EXPECT_EQ(run.ok, GetParam().error.empty()) << run.text;
    EXPECT_TRUE(engine.Running());
    if (GetParam().error.empty()) {
        EXPECT_EQ(engine.ProjectPath(), file);
    } else {
        EXPECT_NE(run.text.find(file + ": " + GetParam().error), std::string::npos) << run.text;
        EXPECT_EQ(engine.ProjectPath(), "C:\\Projekte\\Alt.MCP");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ProjectFile, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
