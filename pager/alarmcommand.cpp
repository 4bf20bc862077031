#include "pager/alarmcommand.h"

const char* PagerCommandOperation(PagerCommandKind kind) {
    switch (kind) {
        case PagerCommandKind::kSend2:
            return "Morlec: SendAlarmMessage";
        case PagerCommandKind::kSignCid:
            return "Morlec: OnAlarmSigned";
        case PagerCommandKind::kAbortCid:
            return "Morlec: OnAlarmAborted";
        case PagerCommandKind::kGoneCid:
            return "Morlec: OnAlarmGone";
    }
    return "Morlec: SendAlarmMessage";
}

bool PagerIsCommandKind(uint8_t value) {
    return value >= static_cast<uint8_t>(PagerCommandKind::kSend2) &&
           value <= static_cast<uint8_t>(PagerCommandKind::kGoneCid);
}

StoredCommand PagerStoredCommand(const PagerCommand& command, int64_t queuedAt) {
    StoredCommand row;
    row.kind = static_cast<int>(command.kind);
    row.callId = command.cliId;
    row.text = command.text;
    row.queuedAt = queuedAt;
    return row;
}
