// Drives the notification callback with arbitrary codes and items against a small
// catalogue. Input, repeated to its end:
//   op byte: 0xFF acknowledges the message whose 32-bit number follows; otherwise op % 8
//            picks the code (shutdown, the four item codes, two trace-only codes, or a raw
//            32-bit code that follows);
//   flags byte: bit 0 diagnostics on, bit 1 no item array, bits 2-4 the item count;
//   per item a selector byte: below 0x80 a catalogue number (selector % count) with a
//   32-bit state that follows, otherwise a raw 32-bit state and number; the rest of the
//   450-byte item repeats the selector.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/odk/odkbackend.h"
#include "platform/trace/devtrace.h"
#include "wincc/winccif.h"

namespace {

const int32_t kNumbers[] = {1, 2, 3, 4, 5, -1, 0, 0x7FFFFFFF};
constexpr size_t kNumberCount = sizeof(kNumbers) / sizeof(kNumbers[0]);
const DWORD kCodes[] = {kOdkNotifyShutdown,
                        kOdkNotifyMsgAdd,
                        kOdkNotifyMsgDelete,
                        kOdkNotifyMsgModify,
                        kOdkNotifyArchivAdd,
                        0x10004,
                        0x20001};

// Every client call fails at once, so a shutdown's Disconnect stays in the process.
class NoStation : public IOdkBackend {
public:
    BOOL DmIsConnected(CMN_ERROR*) override { return FALSE; }
    BOOL DmConnect(const char*, DM_NOTIFY_PROC, void*, CMN_ERROR*) override { return FALSE; }
    BOOL DmDisconnect(CMN_ERROR*) override { return FALSE; }
    BOOL DmRuntimeProject(char*, DWORD, CMN_ERROR*) override { return FALSE; }
    BOOL DmReadTags(const void*, DWORD, void*, CMN_ERROR*) override { return FALSE; }
    BOOL DmRuntimeInfo(char*, DWORD, DWORD*, CMN_ERROR*) override { return FALSE; }
    BOOL OpenProject(DWORD*, const char*, CMN_ERROR*) override { return FALSE; }
    BOOL CloseProject(DWORD*, CMN_ERROR*) override { return FALSE; }
    BOOL EnumClass(DWORD, MSG_ENUMCLASSES_PROC, void*, CMN_ERROR*) override { return FALSE; }
    BOOL EnumMessage(DWORD, MSG_ENUMMESSAGES_PROC, void*, CMN_ERROR*) override { return FALSE; }
    BOOL GetProjectFlags(DWORD, DWORD*, CMN_ERROR*) override { return FALSE; }
    BOOL StartMsgService(DWORD*, MSG_SERVICE_NOTIFY_PROC, DWORD, DWORD, void*, const char*,
                         CMN_ERROR*) override {
        return FALSE;
    }
    BOOL StopMsgService(DWORD, CMN_ERROR*) override { return FALSE; }
    BOOL ResetMsg(DWORD, DWORD, CMN_ERROR*) override { return FALSE; }
};

// Checks what every handler may rely on.
// A handler that is its own link, as the station wires one to the other.
class CheckingLink : public IWinCCAlarmHandler, public IDiagnostics, public CWinCCInterface {
public:
    explicit CheckingLink(IOdkBackend& scada)
        : CWinCCInterface(static_cast<IWinCCAlarmHandler&>(*this),
                          static_cast<IDiagnostics&>(*this), scada) {}
    void OnShutdown() override {}
    void OnAlarmNew(CWinCCAlarm alarm) override { Check(alarm, alarm.m_dwState == 1); }
    void OnAlarmGone(CWinCCAlarm alarm) override { Check(alarm, alarm.m_dwState == 2); }
    void OnAlarmNotConfigured(int32_t, uint32_t) override {}
    void OnAlarmSigned(CWinCCAlarm alarm) override {
        const DWORD s = alarm.m_dwState;
        Check(alarm, s == 3 || s == 16 || s == 17 || s == 18);
    }
    bool IsDiagnosticsOn() override { return m_diagnostics; }
    void WriteDiagnostics(const std::string& text) override {
        if (text.empty()) __builtin_trap();
    }

    bool m_diagnostics = false;

private:
    void Check(const CWinCCAlarm& alarm, bool stateFits) {
        if (!stateFits || (alarm.m_wNotifyGroup != 1 && alarm.m_wNotifyGroup != 4))
            __builtin_trap();
    }
};

const CWinCCAlarmArray& Catalogue() {
    static const CWinCCAlarmArray alarms = [] {
        CWinCCAlarmArray result;
        for (int32_t number : kNumbers) {
            CWinCCAlarm alarm;
            alarm.SetNumber(number);
            alarm.m_strText = "Meldung " + std::to_string(number);
            result.Add(alarm);
        }
        return result;
    }();
    return alarms;
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t U32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NoStation station;
    static const bool installed = [] {
        DevTraceSetSink([](const std::string&) {});
        return true;
    }();
    (void)installed;

    CheckingLink link(station);
    link.Catalogue().SetAlarms(Catalogue());
    Reader in(data, size);
    std::vector<unsigned char> items;
    while (in.More()) {
        const uint8_t op = in.Byte();
        if (op == 0xFF) {
            bool found = false;
            if (link.ResetMsgByNumber(static_cast<int32_t>(in.U32()), &found))
                __builtin_trap();  // no service runs
            continue;
        }
        const DWORD code = (op % 8) < 7 ? kCodes[op % 8] : in.U32();
        const uint8_t flags = in.Byte();
        link.m_diagnostics = flags & 1;
        const DWORD count = (flags >> 2) & 7;
        items.assign(size_t{count} * kOdkNotifyItemSize, 0);
        for (DWORD i = 0; i < count; ++i) {
            unsigned char* item = items.data() + size_t{i} * kOdkNotifyItemSize;
            const uint8_t selector = in.Byte();
            std::memset(item, selector, kOdkNotifyItemSize);
            uint32_t state = in.U32();
            uint32_t number = selector < 0x80
                                  ? static_cast<uint32_t>(kNumbers[selector % kNumberCount])
                                  : in.U32();
            std::memcpy(item + kOdkItemOffState, &state, sizeof(state));
            std::memcpy(item + kOdkItemOffNumber, &number, sizeof(number));
        }
        const void* array = (flags & 2) ? nullptr : items.data();
        if (CWinCCInterface::MsgNotification(code, array, count,
                                             static_cast<CWinCCInterface*>(&link)) != TRUE)
            __builtin_trap();
    }
    // The catalogue keeps its size and order whatever came.
    const CWinCCAlarmArray after = link.Catalogue().GetAlarmsCopy();
    if (after.GetSize() != static_cast<int>(kNumberCount)) __builtin_trap();
    for (size_t i = 0; i < kNumberCount; ++i) {
        if (after[static_cast<int>(i)].GetNumber() != kNumbers[i]) __builtin_trap();
    }
    return 0;
}
