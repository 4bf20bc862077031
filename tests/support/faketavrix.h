#pragma once

// An in-process Tavrix server for the pager tests: registered under CLSID_Tavrix, it
// records every command, answers it as the server would (the recipient table, "OK", or
// "ERROR: <reason>" for a command the language refuses), keeps subscribed sinks and fires
// events at them, and can be told to fail at each step.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/com.h"

struct FakeTavrixServer {
    // Failures to inject; S_OK means the step succeeds.
    HRESULT createError = S_OK;
    HRESULT commandError = S_OK;
    HRESULT adviseError = S_OK;
    HRESULT unadviseError = S_OK;
    bool noCommandInterface = false;
    std::string targetTable;
    // A recipient table that breaks the object asking for it, as an answer too big for the
    // connection does: the command fails with RPC_E_DISCONNECTED and the object stays broken.
    bool targetsBreakObject = false;

    std::vector<std::string> Commands() const;
    int ObjectsAlive() const;
    int ObjectsCreated() const;
    size_t SinkCount() const;
    int UnadviseCalls() const;
    // Calls HandleEvent (DISPID 1) of every subscribed sink; not concurrent with Unadvise.
    void Fire(const std::string& event);
    // The server process ends and starts again: its subscriptions are gone, and every object
    // created before is broken (commands and its connection point fail with
    // RPC_E_DISCONNECTED); objects created afterwards work.
    void Restart();

    // Used by the fake objects.
    mutable std::mutex m_mutex;
    std::vector<std::string> commands;
    // Like the platform's connection point, the fake keeps no reference on its sinks; a
    // released object ends the subscriptions made through it.
    std::map<DWORD, IDispatchSink*> sinks;
    DWORD nextCookie = 1;
    int alive = 0;
    int created = 0;
    int unadviseCalls = 0;
    int generation = 0;  // counts Restart calls
};

// Registers a factory under CLSID_Tavrix that creates objects of this server.
void RegisterFakeTavrix(const std::shared_ptr<FakeTavrixServer>& server);
// A new object of the server, as the kept object of an owner.
ComPtr<IUnknown> NewFakeTavrixObject(const std::shared_ptr<FakeTavrixServer>& server);

// One command split back into name and fields by the command language's rules (see
// platform/tavrix/language.h), as the server reads it.
struct ParsedCommand {
    bool ok = false;  // exactly one well-formed command and nothing after it
    std::string name;
    std::vector<std::string> fields;
};
ParsedCommand ParseTavrixCommand(const std::string& text);
