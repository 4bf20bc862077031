/*
 * Checks how the recipient table of Tavrix, lines of tab-separated fields, becomes a list of
 * names, and how it is fetched. PagerParseTargetTable and PagerTargetTableEntries work on text
 * alone and are tested on literals. UpdateTargetList asks through the kept object of the pager
 * links and replaces the caller's list on success, while PagerReadTargetTable creates a server
 * object for its request and puts a failure into words. The fake server supplies the table or an
 * error code to both.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pager/targetlist.h"
#include "platform/tavrix/tavrix.h"
#include "tests/support/fakepagerlinks.h"
#include "tests/support/faketavrix.h"

namespace {

using Lines = std::vector<std::string>;

struct TableCase {
    const char* name;
    std::string table;
    Lines expected;
};

TEST(TargetTableTest, NamesInOrderOfFirstAppearance) {
    // A line counts when it has at least five fields, so Kurz with four is dropped. Lines end at
    // CR LF, so the B after a lone line feed still belongs to A's line. The check for an empty
    // name comes before the shift number is cut off: .5 passes and leaves an empty name in the
    // list, while 12 has no dot and stays whole.
    const TableCase cases[] = {
        {"shift numbers dropped",
         "Meier.1\tx\tx\tx\tx\r\nMeier.2\tx\tx\tx\tx\r\nMeier\tx\tx\tx\tx",
         {"Meier"}},
        {"only the last dot and digits",
         "Team.Nord.3\t1\t2\t3\t4\r\nTeam.Nord\t1\t2\t3\t4\r\nMeier.1a\t1\t2\t3\t4",
         {"Team.Nord", "Meier.1a"}},
        {"short lines and empty names skipped",
         "Kurz\t1\t2\t3\r\n\t1\t2\t3\t4\r\nLang\t1\t2\t3\t4\t5\t6",
         {"Lang"}},
        {"trailing line end", "Meier\t1\t2\t3\t4\r\n", {"Meier"}},
        {"duplicates once, case-sensitive",
         "Meier\t1\t2\t3\t4\r\nmeier\t1\t2\t3\t4\r\nMeier\t1\t2\t3\t4",
         {"Meier", "meier"}},
        {"a bare number is a name", "12\t1\t2\t3\t4\r\n.5\t1\t2\t3\t4", {"12", ""}},
        {"lone line feeds do not split", "A\t1\t2\t3\t4\nB\t1\t2\t3\t4", {"A"}},
        {"empty", "", {}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PagerParseTargetTable(c.table), c.expected);
    }
}

class UpdateTargetListTest : public ::testing::Test {
protected:
    void SetUp() override { m_owner.SetTavrix(NewFakeTavrixObject(m_server)); }

    std::shared_ptr<FakeTavrixServer> m_server = std::make_shared<FakeTavrixServer>();
    FakePagerLinks m_owner;
    CStringArray m_arrTargets;
};

TEST_F(UpdateTargetListTest, RereadReplacesTheList) {
    m_server->targetTable = "Meier.1\t1\t2\t3\t4\r\nSchulz\t1\t2\t3\t4\r\n";
    EXPECT_TRUE(UpdateTargetList(m_owner.Links(), m_arrTargets));
    EXPECT_EQ(m_arrTargets, (Lines{"Meier", "Schulz"}));
    EXPECT_EQ(m_server->Commands(), Lines{"[GetValue(Setup.Targets)]"});

    m_server->targetTable = "Schulz\t1\t2\t3\t4\r\nBereitschaft\t1\t2\t3\t4";
    EXPECT_TRUE(UpdateTargetList(m_owner.Links(), m_arrTargets));
    EXPECT_EQ(m_arrTargets, (Lines{"Schulz", "Bereitschaft"}));

    // One field is too few for an entry. The request still succeeds, and the list ends up empty
    // rather than keeping the names of the previous reread.
    m_server->targetTable = "kein Empfänger";
    EXPECT_TRUE(UpdateTargetList(m_owner.Links(), m_arrTargets));
    EXPECT_TRUE(m_arrTargets.empty());
    EXPECT_TRUE(m_owner.Lines().empty());
}

TEST_F(UpdateTargetListTest, FailureKeepsTheOldList) {
    m_arrTargets = {"Meier"};
    m_server->commandError = RPC_E_SERVER_UNAVAILABLE;
    EXPECT_FALSE(UpdateTargetList(m_owner.Links(), m_arrTargets));
    EXPECT_EQ(m_arrTargets, Lines{"Meier"});

    // Without a kept object the request ends before the command error, still set, can matter, so
    // the second line names no COM code.
    m_owner.SetTavrix({});
    EXPECT_FALSE(UpdateTargetList(m_owner.Links(), m_arrTargets));
    EXPECT_EQ(m_arrTargets, Lines{"Meier"});
    EXPECT_EQ(m_owner.Lines(), (Lines{"Morlec: UpdateTargetList: COM error 800706BA\n",
                                      "Morlec: UpdateTargetList: keine Verbindung zu Tavrix\n"}));
}

// Lines are filtered as for the name list, but Meier.1 and Meier.2 stay apart; the repeated
// Meier.1 appears once.
TEST(TargetTableTest, EntriesKeepTheirShiftNumbers) {
    EXPECT_EQ(PagerTargetTableEntries("Meier.1\tx\tx\tx\tx\r\nMeier.2\tx\tx\tx\tx\r\n"
                                      "Meier.1\tx\tx\tx\tx\r\nKurz\t1\t2\t3\r\n\t1\t2\t3\t4"),
              (Lines{"Meier.1", "Meier.2"}));
}

// The check's own request, on a server object made for it: the table, or why not in words.
TEST(ReadTargetTableTest, TableOrWhyTheServerCouldNotBeAsked) {
    struct Case {
        const char* name;
        HRESULT createError;
        HRESULT commandError;
        bool ok;
        std::string why;
    };
    // The wording depends on the code as well as on the step: 800706BA during creation reads as no
    // answer in time, not as a server that does not run.
    const Case cases[] = {
        {"answers", S_OK, S_OK, true, ""},
        {"does not run", CO_E_SERVER_EXEC_FAILURE, S_OK, false,
         "Tavrix does not run (COM error 80080005)"},
        {"no class", REGDB_E_CLASSNOTREG, S_OK, false, "Tavrix does not run (COM error 80040154)"},
        {"no greeting", RPC_E_SERVER_UNAVAILABLE, S_OK, false,
         "Tavrix does not answer in time (COM error 800706BA)"},
        {"no answer", S_OK, RPC_E_TIMEOUT, false,
         "Tavrix does not answer in time (COM error 8001011F)"},
        {"connection lost", S_OK, RPC_E_DISCONNECTED, false,
         "Tavrix could not be asked (COM error 80010108)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = std::make_shared<FakeTavrixServer>();
        server->targetTable = "Meier.1\t1\t2\t3\t4\r\n";
        server->createError = c.createError;
        server->commandError = c.commandError;
        RegisterFakeTavrix(server);
        std::string table;
        std::string why;
        EXPECT_EQ(PagerReadTargetTable(table, why), c.ok);
        EXPECT_EQ(why, c.why);
        // On success the text comes back raw, with its shift number and final line end.
        if (c.ok) {
            EXPECT_EQ(table, server->targetTable);
        }
        // The object made for the request is gone with it.
        EXPECT_EQ(server->ObjectsAlive(), 0);
        ComUnregisterClass(CLSID_Tavrix);
    }
}

}  // namespace
