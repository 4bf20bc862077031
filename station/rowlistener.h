#pragma once

// What a list over one of the selection dialogs' models is told when the model's rows change.
// A window's item model forwards these to its view; every call has a default that does
// nothing, so a listener takes only what it needs.

class IRowListener {
public:
    virtual ~IRowListener() = default;
    // The set or order of rows is about to change; row numbers read before are stale after.
    virtual void OnRowsAboutToReset() {}
    // The rows are complete again.
    virtual void OnRowsReset() {}
    // Cells or check marks of rows first to last (both included) changed.
    virtual void OnRowsChanged(int first, int last) {
        (void)first;
        (void)last;
    }
};
