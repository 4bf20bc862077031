#pragma once

#include <cstddef>
#include <string_view>

// The frames between the Tavrix class (and the control client) and tavrix-sim. Every frame
// is a UTF-8 text in one length-prefixed frame of the local socket (platform/ipc).

// Name of the server's endpoint in the runtime folder.
inline constexpr char kTavrixEndpointName[] = "tavrix-sim";

// First frame the server writes on every accepted connection.
inline constexpr std::string_view kTavrixGreeting = "TAVRIX-SIM 1";
// Written instead of the greeting while the server refuses clients; the connection then
// only takes control requests.
inline constexpr std::string_view kTavrixRefused = "REFUSED";

// Client requests and the server's answers.
inline constexpr std::string_view kTavrixCommand = "CMD ";  // + command text
inline constexpr std::string_view kTavrixResult = "RES ";   // + result text
inline constexpr std::string_view kTavrixSubscribe = "SUBSCRIBE";
inline constexpr std::string_view kTavrixSubscribed = "SUBSCRIBED";
inline constexpr std::string_view kTavrixEvent = "EVT ";  // + event text
// Control requests: "CTL" followed by each argument after a NUL byte.
inline constexpr std::string_view kTavrixControl = "CTL";
inline constexpr std::string_view kTavrixControlOk = "CTL-OK ";      // + output
inline constexpr std::string_view kTavrixControlError = "CTL-ERR ";  // + reason
// A long control output comes as pieces, each in a frame of its own, before the CTL-OK
// frame with its last piece.
inline constexpr std::string_view kTavrixControlMore = "CTL-MORE ";  // + piece of output

// Largest frame the server reads; a longer one is a malformed frame and ends the
// connection.
inline constexpr size_t kTavrixMaxFrame = 1024 * 1024;
// Largest frame a client reads: results and events. A recipient table of a large site is
// several MiB, so this is well above any real answer; a longer frame ends the connection.
inline constexpr size_t kTavrixMaxAnswer = 64 * 1024 * 1024;
