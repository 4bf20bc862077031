#pragma once

// The pager's tests against tavrix-sim as a process: the simulator with the example
// recipients and a journal in a runtime folder of the test's own, COM joined, and the owner
// of an active Master station "Anlage_SRV1" that feeds recipients' acknowledgements back,
// with message 1042 in its catalogue and a record of it for the forwarder.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/settingmodes.h"
#include "platform/com/com.h"
#include "platform/tavrix/tavrix.h"
#include "platform/tavrix/tavrixclass.h"
#include "platform/trace/devtrace.h"
#include "tests/support/fakepagerlinks.h"
#include "tests/support/pollutil.h"
#include "tests/support/tavrixsimprocess.h"
#include "tests/support/tempfolder.h"
#include "wincc/winccalarm.h"

class PagerPlantTest : public ::testing::Test {
protected:
    explicit PagerPlantTest(const char* runtimePrefix) : m_runtime(runtimePrefix) {}

    void SetUp() override {
        ASSERT_TRUE(m_runtime.Valid());
        m_journal = m_runtime.Path() + "/journal.txt";
        const char* source = std::getenv("MORLEC_SOURCE_DIR");
        m_targets = std::string(source ? source : ".") + "/examples/tavrix/targets.tsv";
        DevTraceSetSink([](const std::string&) {});
        TavrixRegisterClass();
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ASSERT_TRUE(StartSim());

        m_owner.Change([](PagerSnapshot& s) {
            s.m_nState = kRedundancyMaster;
            s.m_strServerName = "Anlage_SRV1";
            s.m_bSignTavrixToCC = true;
            s.m_nHandleSigning = kSigningAsAcknowledgement;
        });
        m_owner.SetCatalogue({1042});
        m_alarm.SetNumber(1042);
        m_alarm.m_bActive = true;
        m_alarm.m_strText = "Kessel 1 Druck";
        m_alarm.m_strTarget = "Meier";
    }
    // A test's sink has left before: the kept object goes, then the simulator.
    void TearDown() override {
        m_owner.SetTavrix({});
        if (m_sim.Running()) m_sim.Terminate();
        CoUninitialize();
        DevTraceSetSink({});
    }

    bool StartSim() { return m_sim.Start({"--targets", m_targets, "--journal", m_journal}); }
    bool JournalHas(const std::string& line) {
        return PollUntil(
            [&] { return ReadWholeFile(m_journal).find(line + "\n") != std::string::npos; });
    }
    // One control command of the simulator; its exit code.
    int Ctl(const std::vector<std::string>& args, std::string* output = nullptr) {
        std::string ignored;
        std::vector<std::string> full{"ctl"};
        full.insert(full.end(), args.begin(), args.end());
        return RunTavrixSim(full, output ? output : &ignored);
    }

    RuntimeFolder m_runtime;  // first: the simulator ends before its folder goes
    std::string m_journal;
    std::string m_targets;
    TavrixSimProcess m_sim;
    FakePagerLinks m_owner;
    CWinCCAlarm m_alarm;
};
