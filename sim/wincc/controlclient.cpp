#include "sim/wincc/controlclient.h"

#include <filesystem>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/odk/odkwire.h"

namespace wsim {

int SendControl(std::vector<std::string> args, std::string* output) {
    // The server may run in another folder: a project file is named by its full path.
    if (args.size() >= 2 && args[0] == "run") args[1] = std::filesystem::absolute(args[1]).string();
    std::string error;
    const std::string endpoint = IpcEndpointPath("wincc-sim", &error);
    // A refused runtime folder is not the same as a station that does not run.
    if (endpoint.empty()) {
        *output = "wincc-sim: " + error + '\n';
        return 1;
    }
    IpcSocket socket = IpcConnect(endpoint, &error);
    if (!socket.IsValid()) {
        *output = "wincc-sim: no station running: " + error + '\n';
        return 1;
    }
    OdkWireWriter request(OdkWireKind::kControl, 1);
    request.U32(static_cast<uint32_t>(args.size()));
    for (const std::string& arg : args) request.Str(arg);
    std::string reply;
    if (!socket.SendFrame(request.Payload()) || !socket.RecvFrame(reply)) {
        *output = "wincc-sim: the station did not answer\n";
        return 1;
    }
    OdkWireKind kind{};
    uint32_t seq = 0, ret = 0, code = 0;
    std::string text;
    OdkWireReader in(std::string_view(reply).substr(reply.size() < 8 ? reply.size() : 8));
    if (!OdkWireHead(reply, &kind, &seq) || kind != OdkWireKind::kReply || !in.U32(&ret) ||
        !in.U32(&code) || !in.Str(&text)) {
        *output = "wincc-sim: malformed answer of the station\n";
        return 1;
    }
    *output = text;
    return ret ? 0 : 1;
}

}  // namespace wsim
