#pragma once

// The SCADA runtime client calls Morlec makes: the message configuration client, the
// message runtime client and the data-manager client (whose calls are reached by ordinal).
// Records are plain byte layouts with fixed offsets, identical on every platform. Every
// call fills the error record; callers zero it first. Every call goes to the backend it is
// given first (odkbackend.h): the client of the runtime that main made, or a test's own.

#include <cstddef>
#include <cstdint>

using BOOL = int;
using DWORD = uint32_t;
using WORD = uint16_t;
class IOdkBackend;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// ---- Error record: five 32-bit codes, then a 512-byte text ------------------------------

struct CMN_ERROR {
    DWORD dwError1;
    DWORD dwError2;
    DWORD dwError3;
    DWORD dwError4;
    DWORD dwError5;
    char szErrorText[512];
};
static_assert(sizeof(CMN_ERROR) == 532);

// ---- Message configuration record (1032 bytes), one per message of MSCSEnumMessage -----

constexpr size_t kOdkMessageRecordSize = 1032;
constexpr size_t kOdkMsgOffNumber = 4;  // 32-bit message number
constexpr size_t kOdkMsgOffClass = 12;  // 16-bit class number
constexpr size_t kOdkMsgOffType = 14;   // 16-bit type number
// 32-bit priority the project gave the message, 0 where it gave none. The client calls read
// no priority; it is the runtime's own field, which the simulator fills and the import takes.
constexpr size_t kOdkMsgOffPriority = 16;
constexpr size_t kOdkMsgOffTextBlocks = 56;  // 10 text blocks of 65 bytes, zero-terminated
constexpr size_t kOdkMsgTextBlockSize = 65;
constexpr size_t kOdkMsgTextBlockCount = 10;
constexpr size_t kOdkMsgOffParam1 = 746;   // 32-bit
constexpr size_t kOdkMsgOffWParam1 = 750;  // 16-bit
constexpr size_t kOdkMsgOffParam2 = 752;   // 32-bit
constexpr size_t kOdkMsgOffWParam2 = 756;  // 16-bit
constexpr size_t kOdkMsgOffInfo = 766;     // info text, zero-terminated, to the record end
constexpr size_t kOdkMsgInfoSize = kOdkMessageRecordSize - kOdkMsgOffInfo;

// ---- Message class record (3448 bytes), one per class of MSCSEnumClass ------------------

constexpr size_t kOdkClassRecordSize = 3448;
constexpr size_t kOdkClassOffName = 0;      // UTF-16 (little-endian) name, zero-terminated
constexpr size_t kOdkClassNameChars = 64;   // characters that the link converts at most
constexpr size_t kOdkClassOffNumber = 134;  // 32-bit class number

// ---- Notification item (450 bytes) of the message service --------------------------------

constexpr size_t kOdkNotifyItemSize = 450;
constexpr size_t kOdkItemOffState = 0;   // 32-bit message state
constexpr size_t kOdkItemOffNumber = 4;  // 32-bit message number

// Notification codes of the message service.
constexpr DWORD kOdkNotifyShutdown = 4;
constexpr DWORD kOdkNotifyMsgAdd = 0x10001;
constexpr DWORD kOdkNotifyMsgDelete = 0x10002;
constexpr DWORD kOdkNotifyMsgModify = 0x10003;
constexpr DWORD kOdkNotifyArchivAdd = 0x40001;
// Data-manager notification code: the project is being deactivated.
constexpr DWORD kOdkDmNotifyDeactivate = 0x17;

// ---- Tag key (141 bytes) and value record (298 bytes) of the tag read --------------------

constexpr size_t kOdkVarKeySize = 141;
constexpr size_t kOdkVarKeyOffType = 0;  // 32-bit key type
constexpr size_t kOdkVarKeyOffName = 8;  // tag name, at most 128 characters
constexpr size_t kOdkVarKeyNameMax = 128;
constexpr DWORD kOdkVarKeyByName = 2;
constexpr size_t kOdkVarValueSize = 298;
constexpr size_t kOdkVarValueOffVariant = 278;  // a VARIANT (16 bytes) below

// A VARIANT as it lies in the value record: the type word at 0, the value at 8.
// VT_BSTR points to a zero-terminated UTF-16 text that the client keeps until the next
// tag read on the same thread.
constexpr WORD VT_EMPTY = 0;
constexpr WORD VT_I2 = 2;
constexpr WORD VT_I4 = 3;
constexpr WORD VT_R8 = 5;
constexpr WORD VT_BSTR = 8;
constexpr WORD VT_BOOL = 11;
constexpr WORD VT_UI4 = 19;
struct OdkVariant {
    WORD vt;
    WORD reserved[3];
    union {
        int16_t iVal;
        int32_t lVal;
        uint32_t ulVal;
        double dblVal;
        int16_t boolVal;
        const char16_t* bstrVal;
    };
};
static_assert(sizeof(OdkVariant) == 16);
static_assert(kOdkVarValueOffVariant + sizeof(OdkVariant) <= kOdkVarValueSize);

// Converts a VARIANT to a 32-bit integer as the platform's conversion does (integer types
// unchanged, a number in a text read as a number). False when it cannot be converted.
bool OdkVariantToInt32(const OdkVariant& value, int32_t* result);

// ---- Callbacks: each returns TRUE --------------------------------------------------------

// Data manager: (notification class, code, data, item count, user value).
using DM_NOTIFY_PROC = BOOL (*)(DWORD dwNotifyClass, DWORD dwNotifyCode, const void* lpvData,
                                DWORD dwItems, void* lpvUser);
// Enumerations: (record array, record count, user value), called inside the enumeration.
using MSG_ENUMCLASSES_PROC = BOOL (*)(const void* lpRecords, DWORD dwCount, void* lpvUser);
using MSG_ENUMMESSAGES_PROC = BOOL (*)(const void* lpRecords, DWORD dwCount, void* lpvUser);
// Message service: (notification code, item array, item count, user value).
using MSG_SERVICE_NOTIFY_PROC = BOOL (*)(DWORD dwNotifyCode, const void* lpItems, DWORD dwItems,
                                         void* lpvUser);

// ---- Data-manager client, reached by ordinal ---------------------------------------------

constexpr unsigned kDmOrdRuntimeProject = 4;  // (char* buffer, DWORD size, CMN_ERROR*)
constexpr unsigned kDmOrdConnect = 9;         // DMConnect
constexpr unsigned kDmOrdDisconnect = 10;     // (CMN_ERROR*)
constexpr unsigned kDmOrdIsConnected = 11;    // (CMN_ERROR*) 1: connected
constexpr unsigned kDmOrdReadTags = 23;       // (keys, count, values, CMN_ERROR*)
constexpr unsigned kDmOrdRuntimeInfo = 24;  // (char* version, DWORD size, DWORD* flags, CMN_ERROR*)

using DM_IS_CONNECTED_PROC = BOOL (*)(IOdkBackend& backend, CMN_ERROR* pError);
using DM_CONNECT_PROC = BOOL (*)(IOdkBackend& backend, const char* lpszClient,
                                 DM_NOTIFY_PROC lpfnNotify, void* lpvUser, CMN_ERROR* pError);
using DM_RUNTIME_PROJECT_PROC = BOOL (*)(IOdkBackend& backend, char* lpszPath, DWORD dwSize,
                                         CMN_ERROR* pError);
using DM_READ_TAGS_PROC = BOOL (*)(IOdkBackend& backend, const void* lpKeys, DWORD dwCount,
                                   void* lpValues, CMN_ERROR* pError);
using DM_DISCONNECT_PROC = BOOL (*)(IOdkBackend& backend, CMN_ERROR* pError);
// The runtime's version text (zero-terminated, 8-bit) and the project flags below of the
// running project (0 while none runs). 1: answered; a text that does not fit the buffer
// fails and leaves it empty.
using DM_RUNTIME_INFO_PROC = BOOL (*)(IOdkBackend& backend, char* lpszVersion, DWORD dwSize,
                                      DWORD* pdwProjectFlags, CMN_ERROR* pError);

// The data-manager client's function of that ordinal (cast to the types above), or nullptr.
void* DmClientProc(unsigned ordinal);

// DMConnect is also exported by name.
BOOL DMConnect(IOdkBackend& backend, const char* lpszClient, DM_NOTIFY_PROC lpfnNotify,
               void* lpvUser, CMN_ERROR* pError);

// ---- Project flags, of the running project (ordinal 24) or of an open configuration -------

constexpr DWORD kOdkProjectMsgPriority = 0x00000001;  // the messages carry priorities

// ---- Message configuration client ----------------------------------------------------------

BOOL MSCSOpenProject(IOdkBackend& backend, DWORD* phProject, const char* lpszProjectFile,
                     CMN_ERROR* pError);
BOOL MSCSCloseProject(IOdkBackend& backend, DWORD* phProject, CMN_ERROR* pError);
BOOL MSCSEnumClass(IOdkBackend& backend, DWORD hProject, MSG_ENUMCLASSES_PROC lpfnEnum,
                   void* lpvUser, CMN_ERROR* pError);
BOOL MSCSEnumMessage(IOdkBackend& backend, DWORD hProject, MSG_ENUMMESSAGES_PROC lpfnEnum,
                     void* lpvUser, CMN_ERROR* pError);
// The project flags of an open message configuration. TRUE: *pdwFlags holds them.
BOOL MSCSGetProjectFlags(IOdkBackend& backend, DWORD hProject, DWORD* pdwFlags, CMN_ERROR* pError);

// ---- Message runtime client ------------------------------------------------------------------

BOOL MSRTStartMsgService(IOdkBackend& backend, DWORD* pdwServiceID,
                         MSG_SERVICE_NOTIFY_PROC lpfnNotify, DWORD dwReserved, DWORD dwNotifyMask,
                         void* lpvUser, CMN_ERROR* pError);
BOOL MSRTStartMsgServiceMC(IOdkBackend& backend, DWORD* pdwServiceID,
                           MSG_SERVICE_NOTIFY_PROC lpfnNotify, DWORD dwReserved, DWORD dwNotifyMask,
                           void* lpvUser, const char* lpszServer, CMN_ERROR* pError);
BOOL MSRTStopMsgService(IOdkBackend& backend, DWORD dwServiceID, CMN_ERROR* pError);
BOOL MSRTResetMsg(IOdkBackend& backend, DWORD dwServiceID, DWORD dwMsgNumber, CMN_ERROR* pError);

// ---- Lifetime of the callbacks, this client layer's own ----------------------------------

// Once this returns no callback reaches the user value any more: its registrations are
// dropped, its queued callbacks discarded, and one that runs is waited for unless the
// caller is that callback itself. An owner that goes away calls it after it stopped what it
// had started.
void OdkForgetCallbacks(IOdkBackend& backend, const void* lpvUser);

// The queue between the thread that receives notifications and the callback thread that runs
// them. The client reads the runtime's notifications as fast as they come and never makes the
// runtime hold them (a runtime drops a client that leaves them unread); what waits for the
// callback thread is bounded by bytes instead, generously: a storm of a million changes of
// one item each, all waiting at once, would take about 610 MB of it.
constexpr size_t kOdkCallbackBoundBytes = size_t{1} << 30;
// What one queued notification costs beside its items: its job with the captures, the
// queue's slot and the allocator's heads.
constexpr size_t kOdkCallbackJobBytes = 160;

// The backlog: how many notifications wait and their bytes; the bound in bytes and, as
// capacity, in notifications of one item; the most that waited; how many notifications came
// in all and how many the client dropped because the queue was at its bound; how often the
// queue reached its bound (stalls) and whether it refuses now (held: it drops until the
// handlers have worked it down to half its bound); jobs queued beyond the bound that must not
// be dropped (overBound); and how often the runtime dropped this client (overflows: it ended
// the connection while it ran on, and took the client back at the reconnect).
struct OdkCallbackBacklog {
    size_t queued = 0;
    size_t capacity = 0;
    size_t peak = 0;
    uint64_t stalls = 0;
    uint64_t overBound = 0;
    bool held = false;
    uint64_t overflows = 0;
    size_t queuedBytes = 0;
    size_t boundBytes = 0;
    size_t peakBytes = 0;
    uint64_t received = 0;
    uint64_t dropped = 0;
};

// The backlog of the client's callback queue; false for a client that has none.
bool OdkGetCallbackBacklog(IOdkBackend& backend, OdkCallbackBacklog* backlog);
