#pragma once

// Which backend the free functions of odk.h hand their calls to: the one a caller installed,
// or else the default client of wincc-sim.

#include "platform/odk/odkbackend.h"

// Installs a backend for every following call (null: the default socket backend again).
// The caller keeps the backend alive while it is installed.
void OdkSetBackend(OdkBackend* backend);
// The installed backend, or OdkDefaultBackend() when none is installed.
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
