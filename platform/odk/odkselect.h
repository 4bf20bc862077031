#pragma once

// Which backend the free functions of odk.h hand their calls to: the one a test installed,
// or else the default backend the program installed at its start (the client of wincc-sim,
// socketclient.h). With neither, every call fails with kOdkErrNoRuntime.

#include "platform/odk/odkbackend.h"

// Installs the default backend, the one every call uses while no other is installed (null:
// none). The caller keeps it alive while it is installed; the program sets it once at start.
void OdkSetDefaultBackend(OdkBackend* backend);
// Installs a backend for every following call (null: the default backend again).
// The caller keeps the backend alive while it is installed.
void OdkSetBackend(OdkBackend* backend);
// The installed backend, or else the default one, or else a backend that fails every call.
OdkBackend& OdkCurrentBackend();

// Installs a backend for the lifetime of the object and the default backend again at its
// end, on every path out of the scope that made it.
class OdkBackendScope {
public:
    explicit OdkBackendScope(OdkBackend& backend) { OdkSetBackend(&backend); }
    ~OdkBackendScope() { OdkSetBackend(nullptr); }
    OdkBackendScope(const OdkBackendScope&) = delete;
    OdkBackendScope& operator=(const OdkBackendScope&) = delete;
};
