#pragma once

// One instance of the program per window caption. The instance owns a local endpoint in the
// runtime folder whose name is made from the caption, served on the server core of
// platform/ipc; binding it is the test, so of two starts at the same moment only one can
// win. A later start finds the endpoint served and asks the instance behind it to show its
// window.

#include <memory>
#include <string>

#include <QObject>

class IpcListener;
class IpcServer;

class CSingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        First,        // this start owns the endpoint and runs the window
        Second,       // another instance runs for the caption and was asked to show itself
        Unavailable,  // the endpoint could not be served; the program runs without the test
    };

    explicit CSingleInstance(QObject* parent = nullptr);
    // Stops serving before the object goes, so no request reaches it any more.
    ~CSingleInstance() override;

    // The endpoint's file name for a caption: "morlec-" and 32 hexadecimal digits of a hash
    // of the caption's bytes, so that any caption (with '/', '\' or any length) gives a short
    // valid name, and different captions different names.
    static std::string EndpointName(const std::string& caption);

    // Serves the endpoint of the caption, or asks the instance that serves it to show its
    // window. The decision is taken under a lock file beside the endpoint, so an endpoint
    // left by a crashed instance is replaced by one start only. *error says why on
    // Unavailable.
    Claim ClaimOrShow(const std::string& caption, std::string* error = nullptr);

    // How long a second start waits for the first to connect and to answer.
    static constexpr int kConnectTimeoutMs = 2000;
    static constexpr int kAnswerTimeoutMs = 1000;

signals:
    // A later start asked this instance to show its window.
    void showRequested();

private:
    class Session;

    static bool AskToShow(const std::string& path);

    std::unique_ptr<IpcListener> m_listener;
    std::unique_ptr<IpcServer> m_server;
};
