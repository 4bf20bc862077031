#pragma once

// Sending commands to the Tavrix server. Every failure reaches the caller as a ComError
// carrying the HRESULT.

#include <string>

#include "platform/com/com.h"

// Sends one alarm command on its own server object: joins the multithreaded apartment on
// the calling thread, creates a new object from CLSID_Tavrix, puts it into the running
// state, sends the command, releases the object and returns the server's result text.
std::string PagerSendAlarmCommand(const std::string& command);
// The same; handedOver is set once the new object exists and is handed the text, so that a
// failure after it may have left the command with the server.
std::string PagerDeliverAlarmCommand(const std::string& command, bool& handedOver);

// Whether a result text is the server's refusal of a command ("ERROR: <reason>").
bool PagerIsRefusal(const std::string& result);

// The diagnostics line of a command that failed: "<operation>: COM error %08lX\n" with the
// HRESULT, for example "Morlec: SendAlarmMessage: COM error 80040154\n".
std::string PagerComErrorLine(const std::string& operation, const ComError& error);

// Sends a command through an existing object (the kept one) and returns the result text.
// An absent object is a ComError with E_POINTER.
std::string PagerCommandResult(IUnknown* tavrix, const std::string& command);
