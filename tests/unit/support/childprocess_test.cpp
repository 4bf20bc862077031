// A child process dies with the process that started it, however that one ends, so that a
// test that fails, times out or is killed leaves no simulator running behind it.

#include "tests/support/childprocess.h"

#include <signal.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/pollutil.h"

namespace {

// True while the process exists and has not ended (a zombie that nobody reaps has ended).
bool Alive(pid_t pid) {
    if (::kill(pid, 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, name, state;
    if (!(stat >> id >> name >> state)) return false;
    return state != "Z" && state != "X";
}

TEST(ChildProcessTest, AChildDiesWithAParentKilledBySigkill) {
    ChildProcess holder;
    ASSERT_TRUE(holder.Start("morlec_test_childholder", {}));
    ASSERT_TRUE(holder.WaitForReady()) << holder.Output();
    const std::string output = holder.Output();
    const size_t at = output.find("CHILD ");
    ASSERT_NE(at, std::string::npos) << output;
    const pid_t child = static_cast<pid_t>(std::stol(output.substr(at + 6)));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(Alive(child));

    holder.Kill();
    EXPECT_EQ(holder.WaitStatus(), SIGKILL) << "the holder ended otherwise";
    EXPECT_TRUE(PollUntil([&] { return !Alive(child); })) << "the child outlived its parent";
    if (Alive(child)) ::kill(child, SIGKILL);
}

TEST(ChildProcessTest, AProgramThatCannotBeStartedFailsTheStart) {
    ChildProcess child;
    EXPECT_FALSE(child.Start("/nonexistent/program", {}));
    EXPECT_FALSE(child.Running());
    std::string output;
    EXPECT_EQ(RunProgram("/nonexistent/program", {}, &output), -1);
}

}  // namespace
