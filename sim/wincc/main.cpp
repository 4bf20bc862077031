// wincc-sim: one simulated SCADA runtime station, and the control commands that drive it.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/odk/odkwire.h"
#include "sim/wincc/control.h"
#include "sim/wincc/engine.h"
#include "sim/wincc/server.h"

namespace {

int Serve(const std::vector<std::string>& args) {
    std::string project, as, journal;
    bool run = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--project" && hasValue) project = args[++i];
        else if (arg == "--as" && hasValue) as = args[++i];
        else if (arg == "--journal" && hasValue) journal = args[++i];
        else if (arg == "--run") run = true;
        else {
            std::cerr << "wincc-sim serve: unexpected argument \"" << arg << "\"\n" << wsim::Usage();
            return 2;
        }
    }
    if (run && project.empty()) {
        std::cerr << "wincc-sim serve: --run needs --project FILE\n";
        return 2;
    }
    wsim::Engine engine;
    if (!journal.empty()) engine.SetJournalFile(std::filesystem::absolute(journal).string());
    if (!project.empty()) {
        wsim::SimProject model;
        std::string error;
        if (!wsim::LoadProjectFile(project, &model, &error)) {
            std::cerr << "wincc-sim: " << error << '\n';
            return 1;
        }
        const std::string path = as.empty() ? std::filesystem::absolute(project).string() : as;
        if (run) engine.Run(model, path);
        else engine.SetProject(model, path);
    }

    // The signals are taken by sigwait below, so every thread started from here blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    const std::string endpoint = IpcEndpointPath("wincc-sim", &error);
    wsim::Server server(engine);
    if (endpoint.empty() || !server.Start(endpoint, &error)) {
        std::cerr << "wincc-sim: cannot listen: " << error << '\n';
        return 1;
    }
    std::cout << "READY" << std::endl;
    int signal = 0;
    sigwait(&signals, &signal);
    server.Stop();
    return 0;
}

int Control(std::vector<std::string> args) {
    // The server may run in another folder: a project file is named by its full path.
    if (args.size() >= 2 && args[0] == "run") args[1] = std::filesystem::absolute(args[1]).string();
    std::string error;
    const std::string endpoint = IpcEndpointPath("wincc-sim", &error);
    IpcSocket socket = endpoint.empty() ? IpcSocket() : IpcConnect(endpoint, &error);
    if (!socket.IsValid()) {
        std::cerr << "wincc-sim: no station running: " << error << '\n';
        return 1;
    }
    OdkWireWriter request(OdkWireKind::Control, 1);
    request.U32(static_cast<uint32_t>(args.size()));
    for (const std::string& arg : args) request.Str(arg);
    std::string reply;
    if (!socket.SendFrame(request.Payload()) || !socket.RecvFrame(reply)) {
        std::cerr << "wincc-sim: the station did not answer\n";
        return 1;
    }
    OdkWireKind kind{};
    uint32_t seq = 0, ret = 0, code = 0;
    std::string text;
    OdkWireReader in(std::string_view(reply).substr(reply.size() < 8 ? reply.size() : 8));
    if (!OdkWireHead(reply, &kind, &seq) || kind != OdkWireKind::Reply || !in.U32(&ret) || !in.U32(&code) ||
        !in.Str(&text)) {
        std::cerr << "wincc-sim: malformed answer of the station\n";
        return 1;
    }
    (ret ? std::cout : std::cerr) << text << std::flush;
    return ret ? 0 : 1;
}

int Generate(const std::vector<std::string>& args) {
    unsigned long count = 0;
    char* end = nullptr;
    if (args.size() == 2) count = std::strtoul(args[0].c_str(), &end, 10);
    if (args.size() != 2 || !end || *end != '\0' || args[0].empty() || count > 10000000) {
        std::cerr << "usage: wincc-sim generate N FILE (N up to 10000000)\n";
        return 2;
    }
    std::string error;
    if (!wsim::WriteProjectFile(args[1], wsim::GenerateProject(static_cast<uint32_t>(count)), &error)) {
        std::cerr << "wincc-sim: " << error << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << wsim::Usage();
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "serve") return Serve(args);
    if (command == "generate") return Generate(args);
    if (command == "ctl") {
        if (args.empty()) {
            std::cerr << wsim::Usage();
            return 2;
        }
        return Control(args);
    }
    if (wsim::IsControlCommand(command)) {
        args.insert(args.begin(), command);
        return Control(args);
    }
    std::cerr << "wincc-sim: unknown command \"" << command << "\"\n" << wsim::Usage();
    return 2;
}
