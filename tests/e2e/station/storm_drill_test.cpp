// A storm through the whole station: wincc-sim plays thousands of state changes over
// hundreds of messages while morlec forwards them to tavrix-sim, then recipients
// acknowledge hundreds of calls on the pager. Every command the settings call for reaches
// the server once and in order per message, nothing else does, and every recipient's
// acknowledgement reaches WinCC once without coming back to the server.
//
// Full size (10,000 changes over 2,000 messages, 1,000 acknowledgements) with --long or
// MORLEC_DRILL_LONG=1; a fifth of that otherwise.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"
#include "tests/e2e/station/drill.h"
#include "tests/e2e/station/roadmodel.h"

namespace {

using namespace std::chrono_literals;

struct StormSize {
    uint32_t messages;
    uint32_t changes;
    uint32_t acknowledgements;
};

StormSize Size() {
    return DrillLong() ? StormSize{2000, 10000, 1000} : StormSize{400, 2000, 200};
}

// The catalogue mixes what the rules tell apart: messages not selected, messages with a
// recipient of their own, with an alternative text, and Latin-1 texts.
std::vector<RoadMessage> Catalogue(uint32_t messages) {
    std::vector<RoadMessage> catalogue;
    for (uint32_t n = 1; n <= messages; ++n) {
        RoadMessage m;
        m.number = n;
        m.selected = n % 7 != 3;
        m.target = n % 5 == 0 ? "Meier.1" : n % 13 == 0 ? "Team Nord" : "";
        m.text = "Anlage " + std::to_string(n) + ": Pumpe gest\xF6rt";
        m.sendText = n % 9 == 0 ? "Ersatztext " + std::to_string(n) : "";
        catalogue.push_back(m);
    }
    return catalogue;
}

struct StormCase {
    const char* name;
    RoadSettings settings;
};

RoadSettings SelectedWithCallIds() {
    RoadSettings s;
    s.sendAllMessages = false;
    s.handleSigning = 2;
    s.handleGoing = 2;
    return s;
}

RoadSettings EverythingAsMessages() {
    RoadSettings s;
    s.sendAllMessages = true;
    s.handleSigning = 1;
    s.handleGoing = 1;
    s.txtComming = "Kommt:";
    s.txtSigned = "Quittiert:";
    s.txtGoing = "Geht:";
    return s;
}

class StormDrillTest : public testing::TestWithParam<StormCase> {
protected:
    void SetUp() override { ASSERT_TRUE(m_plant.Start()) << m_plant.Report(); }

    Plant m_plant;
    TempFolder m_files{"morlec-storm"};
};

TEST_P(StormDrillTest, EveryCommandOnceInOrderAndEveryAcknowledgementBackOnce) {
    const StormSize size = Size();
    const RoadSettings& settings = GetParam().settings;
    std::vector<RoadMessage> catalogue = Catalogue(size.messages);
    // A message of the catalogue that the project does not have: raised by its raw state at
    // the end, its command shows that everything the program sent before has arrived.
    const uint32_t sentinel = size.messages + 1;
    RoadModel project(settings, catalogue);
    catalogue.push_back({sentinel, true, "", "Schlussmeldung", ""});
    catalogue.push_back({9999, true, "", "Probe", ""});
    RoadModel model(settings, catalogue);

    // The station runs the drill's project under the plant's path, so the catalogue file is
    // Klaeranlage.MLX.
    ASSERT_TRUE(m_files.Valid());
    const std::string projectFile = m_files.Write("storm.sim", project.ProjectFile());
    ASSERT_TRUE(m_plant.WinCC({"run", projectFile, "--as", kPlantProject})) << m_plant.Report();
    MorlecProgram morlec("morlec-storm-program");
    ASSERT_TRUE(morlec.Valid());
    ASSERT_TRUE(morlec.WriteConfig(settings.Lines(kPlantProject)));
    ASSERT_TRUE(morlec.WriteFile("Klaeranlage.MLX", model.CatalogueFile()));
    ASSERT_TRUE(morlec.Start({"-HIDE"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << morlec.Errors();

    // The storm: come and go round robin over the project's messages, as wincc-sim plays
    // them, then one notification acknowledging every ninth message still there, in each
    // of the four acknowledged states.
    const uint32_t signing = size.messages / 10;
    std::vector<RoadChange> changes;
    std::vector<uint32_t> states(size.messages + 1, 0);
    for (uint32_t i = 0; i < size.changes - signing; ++i) {
        const uint32_t n = i % size.messages + 1;
        states[n] = states[n] == 1 ? 2 : 1;
        changes.push_back({n, states[n]});
    }
    std::vector<std::string> notify{"notify", "MSGMODIFY"};
    static const uint32_t kSigned[] = {3, 16, 17, 18};
    uint32_t candidate = 0;
    for (uint32_t n = 1; n <= size.messages && notify.size() - 2 < signing; ++n) {
        if (states[n] != 1 || candidate++ % 9 != 0) continue;
        const RoadChange change{n, kSigned[(notify.size() - 2) % 4]};
        changes.push_back(change);
        notify.push_back(std::to_string(change.state) + ":" + std::to_string(n));
    }
    ASSERT_EQ(changes.size(), size.changes);
    model.Play(changes);

    ASSERT_TRUE(m_plant.WinCC({"storm", std::to_string(size.changes - signing)}));
    ASSERT_TRUE(m_plant.WinCC(notify));
    const auto journalCount = [&] { return JournalCommandCount(m_plant.TavrixJournal()); };
    ASSERT_TRUE(WaitForCount(journalCount, model.ExpectedCount()))
        << journalCount() << " of " << model.ExpectedCount() << " commands\n"
        << morlec.Errors();

    // Recipients acknowledge calls that are still open on the pager.
    const std::vector<std::string> open = model.OpenCalls();
    ASSERT_GE(open.size(), size.acknowledgements);
    for (uint32_t i = 0; i < size.acknowledgements; ++i) {
        std::string output;
        ASSERT_TRUE(TavrixRequest({"ack", open[i], "Schulz"}, &output)) << open[i] << output;
    }
    const auto acknowledged = [&] { return LinesWith(m_plant.WinCCJournal(), " ok"); };
    ASSERT_TRUE(WaitForCount(acknowledged, size.acknowledgements))
        << acknowledged() << " of " << size.acknowledgements << " acknowledgements\n"
        << morlec.Errors();

    // Anything the acknowledgements made the program send would come before the sentinel.
    model.Play({{sentinel, 1}});
    ASSERT_TRUE(m_plant.WinCC({"state", std::to_string(sentinel), "1"}));
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(RoadModel::CliId(sentinel)), 30s)) << morlec.Errors();

    const JournalByCall journal = SplitJournal(m_plant.TavrixJournal());
    EXPECT_EQ(CompareCalls(model.Expected(), journal.calls), "");
    EXPECT_TRUE(journal.others.empty())
        << journal.others.size() << " other lines, first " << journal.others.front();
    const std::string acks = m_plant.WinCCJournal();
    EXPECT_EQ(LinesWith(acks, " ok"), size.acknowledgements) << acks;
    for (uint32_t i = 0; i < size.acknowledgements; ++i) {
        const std::string line = "ack " + std::to_string(RoadModel::Number(open[i])) + " ";
        ASSERT_EQ(CountOf(acks, line), 1u) << line << "\n" << acks;
    }
    EXPECT_TRUE(StillRuns(morlec.Process())) << morlec.Errors();
}

INSTANTIATE_TEST_SUITE_P(Settings, StormDrillTest,
                         testing::Values(StormCase{"SelectedWithCallIds", SelectedWithCallIds()},
                                         StormCase{"EverythingAsMessages", EverythingAsMessages()}),
                         [](const testing::TestParamInfo<StormCase>& info) {
                             return info.param.name;
                         });

}  // namespace
