// Arbitrary event texts into the event sink, and arbitrary recipient tables into the table
// reading. The first byte chooses the settings and which of the two inputs the rest is.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pager/tavrixevsink.h"
#include "pager/targetlist.h"
#include "platform/trace/devtrace.h"
#include "store/nullpagerecorder.h"

namespace {

// Bit 7 of the first byte sends the rest to the table reading, where no name may be longer than
// the whole text. Otherwise this owner supplies the links of a fresh sink, which handles the text
// as one event and must return 0 whatever it holds.
class FuzzOwner : public IDiagnostics, public IWinCCAcknowledger {
public:
    CPagerSnapshotBoard settings;
    CKeptTavrix tavrix;
    bool diagnostics = true;
    size_t written = 0;

    bool IsDiagnosticsOn() override { return diagnostics; }
    void WriteDiagnostics(const std::string& text) override { written += text.size(); }
    bool AcknowledgeInWinCC(int32_t number) override { return number == 42; }
    void AcknowledgeOnceActive(int32_t) override {}
    CNullPageRecorder recorder;
    // Members are initialised in declaration order, so this stays behind those it is built from.
    const PagerLinks links{settings, *this, tavrix, *this, recorder};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (DevTraceSetSink([](const std::string&) {}), true);
    (void)quiet;
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    if (mode & 0x80) {
        CStringArray targets = PagerParseTargetTable(text);
        for (const std::string& name : targets) {
            if (name.size() > text.size()) __builtin_trap();
        }
        return 0;
    }

    FuzzOwner owner;
    PagerSnapshot settings;
    // Mode 0x35, for example, gives m_bSignTavrixToCC true, state 2, the server name and
    // diagnostics on.
    settings.m_bSignTavrixToCC = mode & 1;
    settings.m_nState = (mode >> 1) & 7;
    settings.m_strServerName = (mode & 0x10) ? "Plant_SRV1" : "";
    owner.settings.Publish(settings);
    owner.diagnostics = mode & 0x20;
    // Declared after the owner, so this pointer is released while the links still exist.
    ComPtr<CTavrixEvSink> sink = CTavrixEvSink::Create();
    sink->Init(&owner.links);
    if (sink->HandleEvent(text) != 0) __builtin_trap();
    sink->Exit();
    return 0;
}
