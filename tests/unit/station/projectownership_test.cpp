#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "station/stationtexts.h"
#include "tests/unit/station/fakeclaim.h"
#include "tests/unit/station/stationfixture.h"

namespace {

using Log = std::vector<std::string>;

const char* const kLocalCaption = "Morlec - Linie1";
const char* const kRemoteCaption = "Morlec - Plant_SRV1";

// A master station with the project's catalogue imported, whose endpoints the test holds.
class ProjectClaim : public StationTest {
protected:
    CMorlecStation& Connect() {
        WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject +
                    "\r\nDefaultTarget=Bereitschaft\r\n");
        RunProject(kLocalProject);
        m_claim = &m_endpoints;
        CMorlecStation& station = Open(true);
        station.OnClicked(kIdcImport);
        Tick();
        Engine().SetRedundancy(1);
        Tick();
        return station;
    }
    size_t LinesWith(const Log& lines, const std::string& text) const {
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
            return l.find(text) != std::string::npos;
        }));
    }

    FakeProjectClaim m_endpoints;
};

TEST_F(ProjectClaim, WhileAnotherInstanceRunsTheProjectNothingIsForwardedAndEachTickTriesAgain) {
    m_endpoints.heldElsewhere.insert(kLocalCaption);
    CMorlecStation& station = Connect();
    EXPECT_FALSE(station.OwnsProject());
    EXPECT_FALSE(station.Snapshot().Get()->m_bProjectOwned);
    EXPECT_EQ(m_view.Text(kIdcStatus), kTextProjectServedElsewhere);
    EXPECT_EQ(m_view.Lamp(), kBmpLampInactive);
    const Log said = m_viewer.TakeTexts();
    EXPECT_EQ(LinesWith(said, "l\xE4uft schon in einem anderen Morlec"), 1u);

    // Neither a come nor a recipient's acknowledgement goes anywhere: the other instance
    // handles both.
    Engine().Raise(1);
    WaitIdle();
    m_tavrix->Fire(R"([CallSigned("Bereitschaft","x",":1")])");
    WaitIdle();
    EXPECT_TRUE(AlarmCommands().empty());
    EXPECT_TRUE(Engine().Journal().empty());

    // Every tick asks again, without another line.
    const size_t asked = m_endpoints.asked.size();
    Tick();
    Tick();
    EXPECT_EQ(m_endpoints.asked.size(), asked + 2);
    EXPECT_EQ(LinesWith(m_viewer.TakeTexts(), "anderen Morlec"), 0u);
    EXPECT_EQ(m_view.Text(kIdcStatus), kTextProjectServedElsewhere);

    // The other instance ends: the next tick takes the project, says so, and forwards again.
    m_endpoints.heldElsewhere.clear();
    Tick();
    EXPECT_TRUE(station.OwnsProject());
    EXPECT_EQ(m_endpoints.held, kLocalCaption);
    EXPECT_EQ(m_view.Text(kIdcStatus), kLocalProject);
    EXPECT_EQ(m_view.Lamp(), kBmpLampActive);
    EXPECT_EQ(LinesWith(m_viewer.TakeTexts(), "bernommen"), 1u);
    Engine().Raise(2);
    WaitIdle();
    ASSERT_EQ(AlarmCommands().size(), 1u);
    EXPECT_NE(AlarmCommands()[0].find("\":2\""), std::string::npos) << AlarmCommands()[0];
    const size_t settled = m_endpoints.asked.size();
    Tick();
    EXPECT_EQ(m_endpoints.asked.size(), settled);
}

TEST_F(ProjectClaim, TheEndpointMovesWithTheCaptionWhenTheProjectChanges) {
    CMorlecStation& station = Connect();
    ASSERT_TRUE(station.OwnsProject());
    EXPECT_EQ(m_endpoints.held, kLocalCaption);

    // Another instance runs the project chosen now: this one gives the old one up (the
    // claim's business) and stands aside.
    m_endpoints.heldElsewhere.insert(kRemoteCaption);
    m_view.chosenFile = kRemoteProject;
    station.OnClicked(kIdcChooseProject);
    EXPECT_EQ(m_endpoints.asked.back(), kRemoteCaption);
    EXPECT_FALSE(station.OwnsProject());
    EXPECT_FALSE(station.Snapshot().Get()->m_bProjectOwned);
    EXPECT_EQ(m_view.Text(kIdcStatus), kTextProjectServedElsewhere);

    // Back to the first project, which nobody else took meanwhile: this instance is its own.
    m_view.chosenFile = kLocalProject;
    station.OnClicked(kIdcChooseProject);
    EXPECT_TRUE(station.OwnsProject());
    EXPECT_EQ(m_endpoints.held, kLocalCaption);
    EXPECT_TRUE(station.Snapshot().Get()->m_bProjectOwned);
    EXPECT_EQ(m_view.Text(kIdcStatus), kLocalProject);
}

TEST_F(ProjectClaim, WithoutAClaimEveryProjectIsTheStationsOwn) {
    WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n");
    RunProject(kLocalProject);
    CMorlecStation& station = Open();
    Tick();
    EXPECT_TRUE(station.OwnsProject());
    EXPECT_TRUE(station.Snapshot().Get()->m_bProjectOwned);
}

}  // namespace
