#pragma once

// The system's files, for tests that work on real folders and hand them to the code under
// test. CPosixFs keeps no state, so one serves every test.

#include "platform/fs/posixfs.h"

inline IFsBackend& TestSystemFiles() {
    static CPosixFs files;
    return files;
}
