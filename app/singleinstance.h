#pragma once

// One instance of the program per window caption. The instance owns a local endpoint in the
// runtime folder whose name is made from the caption, served on the server core of
// platform/ipc. The endpoint's lock decides: the start that takes it runs, and holds it until
// the caption changes or the instance ends; a start that finds it held asks the instance
// behind it to show its window and ends, also when that instance cannot answer (stopped,
// hung, or with a full backlog). When the caption's project changes at run time, the
// endpoint moves with it. The endpoint also answers a status request ("morlec --status")
// from the status board the station publishes to, on the endpoint's own thread, so the
// answer never waits on the window thread.

#include <memory>
#include <string>

#include <QObject>

#include "station/projectclaim.h"
#include "station/statusboard.h"
#include "station/statusreport.h"

class IpcListener;
class IpcServer;

class CSingleInstance : public QObject, public IProjectClaim {
    Q_OBJECT

public:
    enum class Claim {
        kFirst,   // this start owns the endpoint and runs the window
        kSecond,  // another instance runs for the caption and was asked to show itself
        // The endpoint could not be served (the runtime folder, a lock file that cannot be
        // used, resources): nothing tells whether another instance runs, so this one must not.
        kUnavailable,
    };

    explicit CSingleInstance(QObject* parent = nullptr);
    // Stops serving before the object goes, so no request reaches it any more.
    ~CSingleInstance() override;

    // The endpoint's file name for a caption: "morlec-" and 32 hexadecimal digits of a hash
    // of the caption's bytes, so that any caption (with '/', '\' or any length) gives a short
    // valid name, and different captions different names.
    static std::string EndpointName(const std::string& caption);

    // Serves the endpoint of the caption, or asks the instance that holds it to show its
    // window. *error says why on kUnavailable.
    Claim ClaimOrShow(const std::string& caption, std::string* error = nullptr);

    // The caption changed: gives up the endpoint held for another caption and takes this
    // one's; false while another instance holds it or while it cannot be served (call again
    // to retry). An endpoint that cannot be served counts as held elsewhere, as two instances
    // for one project would page every alarm twice; it is told with one line on standard
    // error until it is served.
    bool TakeProject(const std::string& caption) override;

    // Whether this instance serves the endpoint of the caption it was given last.
    bool Serving() const { return m_server != nullptr; }

    // Status requests are answered from the board, which must outlive this object; set
    // before ClaimOrShow. Without one the answer is the state of an instance still starting.
    void AnswerStatusFrom(const CStationStatusBoard& board) { m_pStatusBoard = &board; }
    // Asks the instance of the caption for its state (the text of StationStatusEncode),
    // within kStatusConnectTimeoutMs + kStatusAnswerTimeoutMs + kStatusFrameTimeoutMs in all,
    // however the instance fares (stopped, hung, gone). False when no answer came, with why.
    static bool AskStatus(const std::string& caption, std::string& answer, StatusNoAnswer& why);

    // How long a second start waits for the first to take its request and to answer.
    static constexpr int kConnectTimeoutMs = 2000;
    static constexpr int kAnswerTimeoutMs = 1000;
    // A monitoring agent wants its answer within two seconds: how long the status request
    // waits to connect, for the answer's first byte, and for the rest of it.
    static constexpr unsigned kStatusConnectTimeoutMs = 400;
    static constexpr unsigned kStatusAnswerTimeoutMs = 900;
    static constexpr unsigned kStatusFrameTimeoutMs = 300;
    // Later starts served at once; each is dropped after its one request, or when it has sent
    // none within kIdleTimeoutMs.
    static constexpr size_t kMaxConnections = 8;
    static constexpr unsigned kIdleTimeoutMs = 1000;

signals:
    // A later start asked this instance to show its window.
    void showRequested();

private:
    class Session;
    enum class Outcome { kServing, kHeldElsewhere, kUnavailable };

    // Takes and serves the caption's endpoint.
    Outcome Serve(const std::string& caption, std::string* error);
    // Stops serving and gives the endpoint up.
    void Release();
    static bool AskToShow(const std::string& path);

    std::string m_caption;  // the caption given last
    std::string m_path;     // its endpoint, while served
    bool m_reportedUnavailable = false;
    const CStationStatusBoard* m_pStatusBoard = nullptr;
    std::unique_ptr<IpcListener> m_listener;
    std::unique_ptr<IpcServer> m_server;
};
