// The main window is both the alarm link and the pager's owner. This owner has the same
// shape: one override of the diagnostics serves both bases, and both acknowledgement paths
// stay callable, so neither base hides an operation of the other.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pager/pagerowner.h"
#include "wincc/winccif.h"

namespace {

class LinkAndOwner : public CWinCCInterface, public CPagerOwner {
public:
    bool IsDiagnosticsOn() override { return true; }
    void WriteDiagnostics(const std::string& text) override { m_lines.push_back(text); }

    PagerSnapshot GetPagerSnapshot() const override { return PagerSnapshot(); }
    bool AcknowledgeInWinCC(int32_t number) override {
        bool found = false;
        ResetMsgByNumber(number, &found);
        m_found.push_back(found);
        return found;
    }
    ComPtr<IUnknown> GetTavrix() const override { return ComPtr<IUnknown>(); }
    void SetTavrix(ComPtr<IUnknown> /*tavrix*/) override {}

    std::vector<std::string> m_lines;
    std::vector<bool> m_found;
};

TEST(LinkAndOwner, OneDiagnosticsOverrideServesBothBases) {
    LinkAndOwner owner;
    CWinCCInterface& link = owner;
    CPagerOwner& pagerOwner = owner;
    EXPECT_TRUE(link.IsDiagnosticsOn());
    EXPECT_TRUE(pagerOwner.IsDiagnosticsOn());
    link.WriteDiagnostics("link\n");
    pagerOwner.WriteDiagnostics("pager\n");
    owner.WriteDiagnostics("owner\n");
    EXPECT_EQ(owner.m_lines, (std::vector<std::string>{"link\n", "pager\n", "owner\n"}));
}

TEST(LinkAndOwner, BothAcknowledgementPathsReachTheCatalogue) {
    LinkAndOwner owner;
    CWinCCAlarm alarm;
    alarm.SetNumber(42);
    CWinCCAlarmArray alarms;
    alarms.Add(alarm);
    owner.SetAlarms(alarms);

    // Without a message service WinCC is not asked, but the catalogue is searched.
    bool found = false;
    EXPECT_FALSE(owner.ResetMsgByNumber(42, &found));
    EXPECT_TRUE(found);
    CPagerOwner& pagerOwner = owner;
    EXPECT_TRUE(pagerOwner.AcknowledgeInWinCC(42));
    EXPECT_FALSE(owner.AcknowledgeInWinCC(7));
    EXPECT_EQ(owner.m_found, (std::vector<bool>{true, false}));
}

}  // namespace
