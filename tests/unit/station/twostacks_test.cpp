// Two stacks of the station's parts in one process, each handed a clock and files of its own:
// the settings, the catalogue file, the deadline and the kept acknowledgements of one never
// see the time or the files of the other, although both use the same paths.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "config/profile.h"
#include "config/settings.h"
#include "lib/utils/utils.h"
#include "tests/support/fakeclock.h"
#include "platform/fs/memoryfs.h"
#include "platform/process/programpath.h"
#include "lib/utils/diagnostics.h"
#include "store/pagerecorder.h"
#include "store/stationstore.h"
#include "wincc/winccackkeeper.h"
#include "wincc/wincccatalogue.h"

namespace {

const std::string kFolder = "/station";
const std::string kConfig = kFolder + "/morlec.cfg";
const std::string kProject = "C:\\Projekte\\Linie1\\Linie1.MCP";

// A link that is down: every acknowledgement is kept.
class DownTarget : public IWinCCAckLink {
public:
    WinCCAckResult TryAcknowledge(int32_t /*number*/, std::string* /*reason*/) override {
        return WinCCAckResult::kLinkDown;
    }
};

class QuietDiagnostics : public IDiagnostics {
public:
    bool IsDiagnosticsOn() override { return false; }
    void WriteDiagnostics(const std::string& /*text*/) override {}
};

// The keeper's page log rows; these stacks look only at what is kept.
class NoRows : public IPageRecorder {
public:
    void Record(PageLogEntry /*entry*/) override {}
};

std::unique_ptr<CStationStore> MemoryStore() {
    std::unique_ptr<CStationStore> store;
    EXPECT_TRUE(CStationStore::OpenMemory(store).usable);
    return store;
}

// The parts of one station that read the clock and the files.
struct Stack {
    explicit Stack(uint32_t now) : clock(now) {
        EXPECT_EQ(files.MakeFolder(kFolder), 0);
        mirrorTimeout.Set(30000);
    }

    CFakeClock clock;
    FsMemoryBackend files;
    CMorlecSettings settings{files, kConfig};
    CWinCCCatalogue catalogue;
    DownTarget target;
    QuietDiagnostics diagnostics;
    std::unique_ptr<CStationStore> ackStore = MemoryStore();
    NoRows ackRows;
    CWinCCAckKeeper keeper{target, *ackStore, ackRows, diagnostics, clock};
    CTimeout mirrorTimeout{clock};
};

CWinCCAlarmArray OneAlarm(int32_t number, const std::string& text) {
    CWinCCAlarmArray alarms;
    CWinCCAlarm alarm;
    alarm.SetNumber(number);
    alarm.m_strText = text;
    alarms.Add(alarm);
    return alarms;
}

// The program lives in the same folder for both; the catalogue file is named beside it.
class TwoStacks : public testing::Test {
protected:
    void SetUp() override { PlatformSetProgramPathForTest(kFolder + "/morlec"); }
    void TearDown() override { PlatformSetProgramPathForTest(""); }
};

TEST_F(TwoStacks, EachSeesOnlyItsOwnFiles) {
    Stack a(1000);
    Stack b(1000);

    ASSERT_TRUE(a.settings.WriteTxtComming("Kommt A"));
    ASSERT_TRUE(b.settings.WriteProject(kProject));
    EXPECT_EQ(CProfile(a.files, kConfig).ReadString("Settings", "TxtComming", "-"), "Kommt A");
    EXPECT_EQ(CProfile(b.files, kConfig).ReadString("Settings", "TxtComming", "-"), "-");
    EXPECT_EQ(CProfile(a.files, kConfig).ReadString("Settings", "Project", "-"), "-");
    EXPECT_EQ(CMorlecSettings::ReadProject(b.files, kConfig, b.settings.TooLargeReports()),
              kProject);

    // The same catalogue file name in both; only the stack that saved it finds its records.
    a.catalogue.SetAlarms(OneAlarm(7, "Pumpe A"));
    ASSERT_TRUE(a.catalogue.SaveCatalogue(a.files, kProject, nullptr, nullptr));
    EXPECT_FALSE(UtilsFileExists(b.files, CWinCCAlarmArray::GetFileName(kProject)));
    b.catalogue.LoadCatalogue(b.files, kProject);
    EXPECT_EQ(b.catalogue.GetAlarmsCopy().GetSize(), 0);
    CWinCCCatalogue reread;
    reread.LoadCatalogue(a.files, kProject);
    ASSERT_EQ(reread.GetAlarmsCopy().GetSize(), 1);
    EXPECT_EQ(reread.GetAlarmsCopy()[0].m_strText, "Pumpe A");
}

TEST_F(TwoStacks, EachRunsOnItsOwnClock) {
    Stack a(1000);
    Stack b(0xFFFFF000u);  // the other one's counter is about to wrap

    EXPECT_FALSE(a.keeper.AcknowledgeInWinCC(5));
    EXPECT_FALSE(b.keeper.AcknowledgeInWinCC(5));

    // Only a's time moves past the mirroring interval and past the keeping time.
    a.clock.Advance(CWinCCAckKeeper::kKeepFor + 1);
    EXPECT_TRUE(a.mirrorTimeout.Expired());
    EXPECT_FALSE(b.mirrorTimeout.Expired());
    a.keeper.Supervise(false, false);
    b.keeper.Supervise(false, false);
    EXPECT_EQ(a.keeper.KeptCount(), 0u);
    EXPECT_EQ(b.keeper.KeptCount(), 1u);

    // b's own time, across its counter's wrap, comes to the same ends.
    b.clock.Advance(CWinCCAckKeeper::kKeepFor + 1);
    EXPECT_TRUE(b.mirrorTimeout.Expired());
    b.keeper.Supervise(false, false);
    EXPECT_EQ(b.keeper.KeptCount(), 0u);
}

}  // namespace
