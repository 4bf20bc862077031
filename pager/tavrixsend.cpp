/*
 * Sends command text to the Tavrix server, either through an object created for that one command
 * or through one handed in. Both ways end in PagerCommandResult, which turns failed HRESULTs into
 * ComError. A refusal by the server is not an exception but an ordinary result text, told apart by
 * its prefix.
 */
#include "pager/tavrixsend.h"

#include "platform/tavrix/tavrix.h"

std::string PagerSendAlarmCommand(const std::string& command) {
    bool handedOver = false;
    return PagerDeliverAlarmCommand(command, handedOver);
}

std::string PagerDeliverAlarmCommand(const std::string& command, bool& handedOver) {
    handedOver = false;
    // The result is ignored: the thread may already have joined the apartment.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);

    ComPtr<IUnknown> unknown;
    ComCheck(
        CoCreateInstance(CLSID_Tavrix, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.ReceiveVoid()));
    if (!unknown) throw ComError(E_POINTER);
    ComCheck(OleRun(unknown.Get()));
    // Set before the call, so a throw from PagerCommandResult leaves it true, while a failed
    // creation or OleRun leaves it false.
    handedOver = true;
    return PagerCommandResult(unknown.Get(), command);
}

bool PagerIsRefusal(const std::string& result) {
    return result.starts_with("ERROR:");
}

std::string PagerComErrorLine(const std::string& operation, const ComError& error) {
    return operation + ": " + ComErrorText(error.Error()) + "\n";
}

std::string PagerCommandResult(IUnknown* tavrix, const std::string& command) {
    if (!tavrix) throw ComError(E_POINTER);
    ComPtr<ITavrixCommand> commandIf;
    ComCheck(tavrix->QueryInterface(IID_ITavrixCommand, commandIf.ReceiveVoid()));
    if (!commandIf) throw ComError(E_NOINTERFACE);
    std::string result;
    ComCheck(commandIf->Command(command, &result));
    return result;
}
