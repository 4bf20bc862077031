// Tavrix keeping: the kept object, its sink and the recipient list as the opening and the
// ticks make them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/unit/station/stationfixture.h"

namespace {

using Log = std::vector<std::string>;

TEST_F(StationTest, NoTavrixServerShowsString114AndConnectsOnlyOnceTheServerAnswers) {
    WriteConfig(std::string("[Settings]\r\nDefaultTarget=Bereitschaft\r\nProject=") +
                kLocalProject + "\r\n");
    m_tavrix->createError = REGDB_E_CLASSNOTREG;
    m_tavrix->targetTable = "Meier\t1\t2\t3\t4\r\n";
    RunProject();
    CMorlecStation& station = Open(true);
    EXPECT_EQ(m_view.Text(kIdcStatus), "Keine Verbindung zu Tavrix");
    EXPECT_EQ(m_view.Lamp(), kBmpLampDisconnected);
    EXPECT_FALSE(station.GetTavrix());
    // The group box keeps its title and the combo shows the file's default recipient.
    EXPECT_EQ(m_view.Text(kIdcConnection), "Anbindung");
    EXPECT_EQ(m_view.Text(kIdcDefaultTarget), "Bereitschaft");
    EXPECT_TRUE(m_view.Items(kIdcDefaultTarget).empty());
    // The empty list says why it is empty.
    EXPECT_EQ(m_view.ListNote(kIdcDefaultTarget), "Tavrix nicht erreichbar");

    // The ticks try the server again and leave WinCC alone meanwhile.
    TickFor(3000);
    EXPECT_FALSE(station.Link().Connection().IsConnected());
    EXPECT_EQ(m_view.Text(kIdcStatus), "Keine Verbindung zu Tavrix");
    EXPECT_EQ(m_tavrix->SinkCount(), 0u);

    // The settings can still be changed.
    m_view.Tick(kIdcTerminateOnShutdown, true);
    station.OnClicked(kIdcTerminateOnShutdown);
    EXPECT_EQ(SettingsKeys()["TerminateOnShutdown"], "1");

    // The server answers: the same tick keeps the object, reads the list, subscribes the
    // sink and connects.
    m_tavrix->createError = S_OK;
    Tick();
    EXPECT_TRUE(station.GetTavrix());
    EXPECT_EQ(m_tavrix->SinkCount(), 1u);
    EXPECT_EQ(m_view.Items(kIdcDefaultTarget), Log{"Meier"});
    EXPECT_EQ(m_view.ListNote(kIdcDefaultTarget), "");
    EXPECT_EQ(m_view.Text(kIdcDefaultTarget), "Bereitschaft");
    EXPECT_TRUE(station.IsSupervisionConnected());
    EXPECT_EQ(m_view.Text(kIdcStatus), kLocalProject);
    EXPECT_EQ(m_view.Lamp(), kBmpLampActive);
    // One line when the server came, none for the failed attempts before it.
    const Log texts = m_viewer.TakeTexts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) {
                                return t.rfind("Morlec: Tavrix-Verbindung", 0) == 0;
                            }),
              1);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Morlec: Tavrix-Verbindung neu aufgebaut, Ereignisse abonniert, "
                        "Empf\xE4ngerliste gelesen\n"),
              texts.end());
}

TEST_F(StationTest, RefusedSubscriptionWaitsForTheSinkBeforeConnecting) {
    m_tavrix->adviseError = CONNECT_E_CANNOTCONNECT;
    m_tavrix->targetTable = "Meier\t1\t2\t3\t4\r\n";
    RunProject();
    CMorlecStation& station = Open();
    EXPECT_EQ(m_view.Text(kIdcStatus), "Keine Verbindung zu WinnCC.");
    EXPECT_EQ(m_view.Items(kIdcDefaultTarget), Log{"Meier"});
    TickFor(2000);
    EXPECT_FALSE(station.Link().Connection().IsConnected());

    m_tavrix->adviseError = S_OK;
    Tick();
    EXPECT_EQ(m_tavrix->SinkCount(), 1u);
    EXPECT_TRUE(station.IsSupervisionConnected());
}

TEST_F(StationTest, OpeningReadsTheRecipientsIntoCombo1027Sorted) {
    WriteConfig("[Settings]\r\nDefaultTarget=Niemand\r\n");
    m_tavrix->targetTable =
        "meier.1\t1\t2\t3\t4\r\nZoe\t1\t2\t3\t4\r\nAlbert\t1\t2\t3\t4\r\nmeier.2\t1\t2\t3\t4\r\n"
        "\xc4rzte\t1\t2\t3\t4\r\n";
    CMorlecStation& station = Open();
    EXPECT_EQ(station.GetTargets(), (Log{"meier", "Zoe", "Albert", "\xc4rzte"}));
    EXPECT_EQ(m_view.Items(kIdcDefaultTarget), (Log{"Albert", "meier", "Zoe", "\xc4rzte"}));
    EXPECT_EQ(m_view.Text(kIdcDefaultTarget), "Niemand");
    EXPECT_EQ(m_tavrix->Commands(), Log{"[GetValue(Setup.Targets)]"});
    EXPECT_EQ(m_view.ListNote(kIdcDefaultTarget), "");
}

TEST_F(StationTest, AServerWithoutRecipientsIsToldApartFromNoServer) {
    m_tavrix->targetTable = "";
    Open();
    EXPECT_TRUE(m_view.Items(kIdcDefaultTarget).empty());
    EXPECT_EQ(m_view.ListNote(kIdcDefaultTarget), "Tavrix meldet keine Empf\xE4nger");
}

}  // namespace
