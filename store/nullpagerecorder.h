#pragma once

// A page recorder that keeps nothing: for a station whose page log is not wired yet, and for
// tests and benchmarks that do not look at the log.

#include "store/pagerecorder.h"

class CNullPageRecorder : public IPageRecorder {
public:
    void Record(PageLogEntry) override {}
};
