#pragma once

// Where the alarm path hands its page log rows: the forwarder, the outbox, the event sink
// and the acknowledgement keeper record every step here and go on at once. The recorder
// stamps the time of a row that has none, writes the rows to the page log off the alarm
// path and counts the faults among them until the operator has looked.

#include "store/pagelog.h"

class IPageRecorder {
public:
    virtual ~IPageRecorder() = default;
    // Takes the row; never waits on the disk. Any thread.
    virtual void Record(PageLogEntry entry) = 0;
};
