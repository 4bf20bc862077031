// The page log window's door into the station: a reader of its own beside the store's file
// (the store itself where it is in memory), and its opening marks the faults seen.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/pagelogreader.h"
#include "store/pagelogstory.h"
#include "tests/support/pollutil.h"
#include "tests/unit/station/stationfixture.h"

namespace {

class PageLogStation : public StationTest {
protected:
    // A master connected to the running project with no catalogue: every message is a
    // fault. storeFile: the store lies in the program folder, else in memory.
    CMorlecStation& Connect(bool storeFile) {
        WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject +
                    "\r\nDefaultTarget=Bereitschaft\r\n");
        RunProject(kLocalProject);
        StationContext context = Context();
        if (storeFile) context.storePath = ProgramFile("morlec.db");
        m_station = std::make_unique<CMorlecStation>(m_view, context, false);
        m_station->Open();
        Tick();
        Engine().SetRedundancy(1);
        Tick();
        return *m_station;
    }

    bool StatusNamesFaults() const {
        return m_view.Text(kIdcStatus).find("siehe Rufprotokoll") != std::string::npos;
    }
};

TEST_F(PageLogStation, TheWindowReadsThroughItsOwnReaderAndMarksTheFaultsSeen) {
    for (const bool storeFile : {true, false}) {
        SCOPED_TRACE(storeFile ? "store file" : "store in memory");
        CMorlecStation& station = Connect(storeFile);
        std::unique_ptr<IPageLogSource> source = station.OpenPageLogSource();
        ASSERT_TRUE(source);
        if (storeFile) {
            EXPECT_NE(dynamic_cast<CPageLogReader*>(source.get()), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<CPageLogPagedSource*>(source.get()), nullptr);
        }
        Engine().Raise(1);
        WaitIdle();
        ASSERT_TRUE(PollUntil([&] {
            Tick();
            return StatusNamesFaults();
        }));
        // The fault is in the log the window reads, beside the station's own connection.
        PageLogQuery faults;
        faults.faultsOnly = true;
        std::vector<PageLogEntry> rows;
        ASSERT_TRUE(PollUntil([&] { return source->Query(faults, rows).ok && rows.size() == 1; }));
        EXPECT_EQ(rows[0].step, PageStep::kNotForwarded);
        EXPECT_EQ(rows[0].reason, NotForwardedReason::kNotInCatalogue);
        EXPECT_EQ(rows[0].messageNumber, 1);
        // Its story: the message came and was not forwarded.
        std::vector<PageLogEntry> story;
        ASSERT_TRUE(source->Story(rows[0], story).ok);
        ASSERT_EQ(story.size(), 2u);
        EXPECT_EQ(story[0].step, PageStep::kCame);

        station.OnPageLogWindowOpened();
        EXPECT_FALSE(StatusNamesFaults());
        Tick();
        EXPECT_FALSE(StatusNamesFaults());
        source.reset();
        Destroy();
    }
}

}  // namespace
