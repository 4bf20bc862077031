// The application start: the command line, the single-instance endpoint, and the file
// dialog's filters.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QThread>

#include "app/filefilter.h"
#include "app/morlecapp.h"
#include "app/sessionend.h"
#include "app/singleinstance.h"
#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "station/stationstatus.h"
#include "station/statusboard.h"
#include "tests/gui/guitestbase.h"
#include "tests/support/fakeclock.h"
#include "tests/support/pollutil.h"
#include "tests/support/tempfolder.h"

namespace {

// Leaves a socket file at path as a crashed process leaves it: bound, never removed.
bool LeaveStaleSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The array is zeroed and its last byte is left alone, so the path stays terminated. A path
    // too long for it is cut, the socket file gets another name, and the existence check at the
    // end returns false.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // bind() creates the socket file, and closing the descriptor does not remove it. Since
    // listen() is never called, a later connect to the path is refused, just as after a crash.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(QString::fromStdString(path));
}

// Claims the caption on a thread of its own, as another process's start would, and ends.
CSingleInstance::Claim ClaimElsewhere(const std::string& caption) {
    std::atomic<int> claim{-1};
    std::unique_ptr<QThread> start(QThread::create([&] {
        CSingleInstance other;
        claim = static_cast<int>(other.ClaimOrShow(caption));
    }));
    start->start();
    start->wait(kTestDeadline.count());
    return static_cast<CSingleInstance::Claim>(claim.load());
}

// Standard error of the process goes to a file while the object lives.
class StandardErrorCapture {
public:
    StandardErrorCapture() : m_folder("morlec-app-err"), m_path(m_folder.File("stderr")) {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::dup2(fd, STDERR_FILENO);
            ::close(fd);
        }
    }
    ~StandardErrorCapture() { Restore(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // What was written so far; standard error is the process's own again afterwards.
    std::string Text() {
        Restore();
        return ReadWholeFile(m_path);
    }

private:
    void Restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    TempFolder m_folder;
    std::string m_path;
    int m_saved = -1;
};

// A message bus of the test's own, on which it plays the login manager.
class PrivateBus {
public:
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) return;
        m_daemon.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!m_daemon.waitForStarted(kTestDeadline.count())) return;
        while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running) {
            if (!m_daemon.waitForReadyRead(kTestDeadline.count())) return;
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        // A named connection outlives its bus otherwise, and the next test would get it back.
        for (const QString& name : m_names) QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(kTestDeadline.count());
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Valid() const { return !m_address.isEmpty(); }
    QDBusConnection Connect(const QString& name) {
        if (!m_names.contains(name)) m_names.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QStringList m_names;
    QProcess m_daemon;
    QString m_address;
};

// Counts a marker signal that the test's login manager sends after what it announced: the
// bus passes one sender's messages on in order, so once the marker is counted, the program
// has handled what came before it.
class MarkerCounter : public QObject {
    Q_OBJECT

public:
    int count = 0;

public slots:
    void OnMarker() { ++count; }
};

}  // namespace

class MorlecAppTest : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void nameFilters_data();
    void nameFilters();

    void endpointNameIsShortAndSafe_data();
    void endpointNameIsShortAndSafe();
    void secondClaimAsksTheFirstToShow();
    void staleEndpointIsTakenOver();
    void ofSimultaneousClaimsOneWins();
    void endpointMovesWithTheCaption();
    void projectHeldElsewhereIsTakenOnceFree();
    void holderThatCannotAnswerIsNeverReplaced();
    void endpointThatCannotBeServedIsNeverRunWithout_data();
    void endpointThatCannotBeServedIsNeverRunWithout();
    void statusIsAnsweredFromTheBoard();
    void statusOfNoInstanceOrOfOneThatCannotAnswer();

    void endSignalsReachTheWindowThread_data();
    void endSignalsReachTheWindowThread();
    void loginManagerEndsTheSession_data();
    void loginManagerEndsTheSession();
};

// ---- Command line ------------------------------------------------------------------------

void MorlecAppTest::commandLine_data() {
    // The values of each row must follow the order of these columns, and QFETCH finds them by the
    // same names and types.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("hide");
    QTest::addColumn<bool>("debug");
    QTest::newRow("none") << QStringList{} << false << false;
    // A switch is a single '-' or '/' followed by the whole word in any case. "/HiDe" therefore
    // sets hide, while "--hide" and "-HIDEAWAY" set nothing.
    QTest::newRow("hide after minus") << QStringList{"-HIDE"} << true << false;
    QTest::newRow("hide in lower case after slash") << QStringList{"/hide"} << true << false;
    QTest::newRow("debug in mixed case after slash") << QStringList{"/Debug"} << false << true;
    QTest::newRow("both") << QStringList{"-debug", "/HiDe"} << true << true;
    QTest::newRow("without a flag character") << QStringList{"HIDE", "DEBUG"} << false << false;
    QTest::newRow("two flag characters") << QStringList{"--hide", "//debug"} << false << false;
    QTest::newRow("file name and other words")
        << QStringList{"C:\\Projekte\\Anlage.MCP", "/p", "-register", "x"} << false << false;
    QTest::newRow("longer word") << QStringList{"-HIDEAWAY", "-DEBUGGER"} << false << false;
    // The shortest words: one without a first character and two with nothing after it. They must
    // pass as unknown words.
    QTest::newRow("empty word and lone flag") << QStringList{"", "-", "/"} << false << false;
}

void MorlecAppTest::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(bool, hide);
    QFETCH(bool, debug);
    std::vector<std::string> words;
    // No program name goes in front; the parser is given the arguments alone.
    for (const QString& arg : args) words.push_back(arg.toStdString());
    const CMorlecApp::Options options = CMorlecApp::ParseCommandLine(words);
    QCOMPARE(options.hide, hide);
    QCOMPARE(options.debug, debug);
}

// ---- File dialog filters -----------------------------------------------------------------

void MorlecAppTest::nameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    // Texts and patterns alternate between the bars. A text that already ends in its pattern list
    // does not get a second one, and "*.*" becomes "*", which also matches names without a dot.
    QTest::newRow("string 107") << "WinCC-Projektdateien (*.MCP)|*.MCP|Alle Dateien (*.*)|*.*||"
                                << QStringList{"WinCC-Projektdateien (*.MCP)", "Alle Dateien (*)"};
    // Semicolons between patterns turn into spaces: "*.png;*.bmp" becomes "(*.png *.bmp)" behind
    // the text.
    QTest::newRow("several patterns")
        << "Bilder|*.png;*.bmp||" << QStringList{"Bilder (*.png *.bmp)"};
    QTest::newRow("text without its list") << "Projekte|*.MCP||" << QStringList{"Projekte (*.MCP)"};
    // The end of the string closes the list just as the two bars do.
    QTest::newRow("without the closing bars")
        << "Projekte|*.MCP" << QStringList{"Projekte (*.MCP)"};
    // The empty pattern field after "Leer" reads as the closing bars. "Leer" is dropped for want
    // of a pattern, and the complete pair behind it is not reached.
    QTest::newRow("empty field ends the list") << "Leer||Projekte|*.MCP||" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void MorlecAppTest::nameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(QtNameFilters(filter.toStdString()), expected);
}

// ---- Single instance ---------------------------------------------------------------------

void MorlecAppTest::endpointNameIsShortAndSafe_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("empty project") << "Morlec - ";
    QTest::newRow("local project") << "Morlec - Linie1";
    // A '/' taken over into the name would act as a folder separator in the endpoint's path.
    QTest::newRow("slash and backslash") << "Morlec - a/b\\c";
    // 409 characters, far more than the 108 bytes Linux allows for a socket path, so the caption
    // cannot go into the name as it is.
    QTest::newRow("long") << QString("Morlec - ") + QString(400, u'x');
}

void MorlecAppTest::endpointNameIsShortAndSafe() {
    QFETCH(QString, caption);
    const std::string name = CSingleInstance::EndpointName(caption.toStdString());
    // The 7 characters of "morlec-" plus 32 more make 39, however long the caption is.
    QCOMPARE(name.size(), size_t(7 + 32));
    QCOMPARE(name.substr(0, 7), std::string("morlec-"));
    QVERIFY(name.find_first_not_of("morlec-0123456789abcdef") == std::string::npos);
    // Two starts work the name out separately and meet only if it is the same each time. A caption
    // that differs by one character must lead elsewhere.
    QCOMPARE(CSingleInstance::EndpointName(caption.toStdString()), name);
    QVERIFY(CSingleInstance::EndpointName(caption.toStdString() + "2") != name);
}

void MorlecAppTest::secondClaimAsksTheFirstToShow() {
    RuntimeFolder runtime("morlec-app-run");
    CSingleInstance first;
    QSignalSpy shown(&first, &CSingleInstance::showRequested);
    QCOMPARE(first.ClaimOrShow("Morlec - Linie1"), CSingleInstance::Claim::kFirst);

    // The second start runs beside the first, as another process would.
    std::atomic<int> second{-1};
    std::atomic<int> other{-1};
    std::unique_ptr<QThread> start(QThread::create([&] {
        CSingleInstance again;
        second = static_cast<int>(again.ClaimOrShow("Morlec - Linie1"));
        CSingleInstance otherProject;
        other = static_cast<int>(otherProject.ClaimOrShow("Morlec - Linie2"));
    }));
    start->start();
    QTRY_COMPARE(shown.count(), 1);
    QVERIFY(start->wait(kTestDeadline.count()));
    QCOMPARE(second.load(), static_cast<int>(CSingleInstance::Claim::kSecond));
    // Another project's caption is another instance.
    QCOMPARE(other.load(), static_cast<int>(CSingleInstance::Claim::kFirst));
}

void MorlecAppTest::staleEndpointIsTakenOver() {
    RuntimeFolder runtime("morlec-app-run");
    const std::string caption = "Morlec - Linie1";
    const std::string path = IpcEndpointPath(CSingleInstance::EndpointName(caption));
    QVERIFY(LeaveStaleSocket(path));
    CSingleInstance instance;
    QCOMPARE(instance.ClaimOrShow(caption), CSingleInstance::Claim::kFirst);
}

void MorlecAppTest::ofSimultaneousClaimsOneWins() {
    RuntimeFolder runtime("morlec-app-run");
    const std::string caption = "Morlec - Linie1";
    QVERIFY(LeaveStaleSocket(IpcEndpointPath(CSingleInstance::EndpointName(caption))));
    constexpr int kStarts = 4;
    std::atomic<int> firsts{0};
    std::atomic<int> seconds{0};
    std::atomic<int> decided{0};
    std::vector<std::unique_ptr<QThread>> starts;
    std::atomic<bool> go{false};
    for (int i = 0; i < kStarts; ++i) {
        starts.emplace_back(QThread::create([&] {
            CSingleInstance instance;
            while (!go) QThread::yieldCurrentThread();
            switch (instance.ClaimOrShow(caption)) {
                case CSingleInstance::Claim::kFirst:
                    ++firsts;
                    break;
                case CSingleInstance::Claim::kSecond:
                    ++seconds;
                    break;
                case CSingleInstance::Claim::kUnavailable:
                    break;
            }
            // The winner keeps its endpoint until every start has decided.
            ++decided;
            (void)PollUntil([&] { return decided.load() >= kStarts; }, kTestDeadline,
                            std::chrono::milliseconds(1));
        }));
        starts.back()->start();
    }
    go = true;
    for (auto& start : starts) QVERIFY(start->wait(kTestDeadline.count()));
    QCOMPARE(firsts.load(), 1);
    QCOMPARE(seconds.load(), kStarts - 1);
}

void MorlecAppTest::endpointMovesWithTheCaption() {
    RuntimeFolder runtime("morlec-app-run");
    CSingleInstance instance;
    QSignalSpy shown(&instance, &CSingleInstance::showRequested);
    QCOMPARE(instance.ClaimOrShow("Morlec - Linie1"), CSingleInstance::Claim::kFirst);
    QVERIFY(instance.TakeProject("Morlec - Linie2"));
    QVERIFY(instance.Serving());
    // The old project's endpoint is free, and a start for it runs; one for the new project
    // shows this instance.
    QCOMPARE(ClaimElsewhere("Morlec - Linie1"), CSingleInstance::Claim::kFirst);
    QCOMPARE(ClaimElsewhere("Morlec - Linie2"), CSingleInstance::Claim::kSecond);
    QTRY_COMPARE(shown.count(), 1);
    // The same caption again changes nothing.
    QVERIFY(instance.TakeProject("Morlec - Linie2"));
    QCOMPARE(ClaimElsewhere("Morlec - Linie2"), CSingleInstance::Claim::kSecond);
}

void MorlecAppTest::projectHeldElsewhereIsTakenOnceFree() {
    RuntimeFolder runtime("morlec-app-run");
    auto other = std::make_unique<CSingleInstance>();
    QCOMPARE(other->ClaimOrShow("Morlec - Linie2"), CSingleInstance::Claim::kFirst);
    CSingleInstance instance;
    QCOMPARE(instance.ClaimOrShow("Morlec - Linie1"), CSingleInstance::Claim::kFirst);
    QVERIFY(!instance.TakeProject("Morlec - Linie2"));
    QVERIFY(!instance.Serving());
    // The old project is given up all the same.
    QCOMPARE(ClaimElsewhere("Morlec - Linie1"), CSingleInstance::Claim::kFirst);
    QVERIFY(!instance.TakeProject("Morlec - Linie2"));
    other.reset();
    QVERIFY(instance.TakeProject("Morlec - Linie2"));
    QCOMPARE(ClaimElsewhere("Morlec - Linie2"), CSingleInstance::Claim::kSecond);
}

void MorlecAppTest::holderThatCannotAnswerIsNeverReplaced() {
    RuntimeFolder runtime("morlec-app-run");
    const std::string caption = "Morlec - Linie1";
    const std::string path = IpcEndpointPath(CSingleInstance::EndpointName(caption));
    // An instance that holds its endpoint and takes nobody, as a stopped one: its backlog
    // fills up.
    IpcListener hung;
    QVERIFY(hung.Listen(path));
    std::vector<IpcSocket> waiting;
    for (int i = 0; i < 200; ++i) {
        IpcSocket client = IpcConnect(path, nullptr, 50);
        if (!client.IsValid()) break;
        waiting.push_back(std::move(client));
    }
    QVERIFY(waiting.size() < 200);
    struct stat before {};
    QCOMPARE(::stat(path.c_str(), &before), 0);
    CSingleInstance start;
    const auto began = std::chrono::steady_clock::now();
    QCOMPARE(start.ClaimOrShow(caption), CSingleInstance::Claim::kSecond);
    QVERIFY(std::chrono::steady_clock::now() - began < kTestDeadline);
    // The holder's socket is the same file as before.
    struct stat after {};
    QCOMPARE(::stat(path.c_str(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
}

void MorlecAppTest::statusIsAnsweredFromTheBoard() {
    RuntimeFolder runtime("morlec-app-run");
    CFakeClock clock(1000);
    CStationStatusBoard board(clock);
    CSingleInstance instance;
    QSignalSpy shown(&instance, &CSingleInstance::showRequested);
    instance.AnswerStatusFrom(board);
    QCOMPARE(instance.ClaimOrShow("Morlec - Linie1"), CSingleInstance::Claim::kFirst);

    // Before the station's first tick: an instance still starting.
    std::string answer;
    StatusNoAnswer why = StatusNoAnswer::kNotRunning;
    QVERIFY(CSingleInstance::AskStatus("Morlec - Linie1", answer, why));
    std::optional<StationStatus> status = StationStatusDecode(answer);
    QVERIFY(status);
    QCOMPARE(status->phase, StationPhase::kStarting);

    StationStatus published;
    published.phase = StationPhase::kRunning;
    published.caption = "Morlec - Linie1";
    published.role = "Master";
    published.waiting = 3;
    published.storeFailure = "disk I/O error";
    board.Publish(published);
    clock.Advance(2500);
    QVERIFY(CSingleInstance::AskStatus("Morlec - Linie1", answer, why));
    status = StationStatusDecode(answer);
    QVERIFY(status);
    QCOMPARE(status->phase, StationPhase::kRunning);
    QCOMPARE(status->role, std::string("Master"));
    QCOMPARE(status->waiting, size_t(3));
    QCOMPARE(status->storeFailure, std::string("disk I/O error"));
    QCOMPARE(status->ageMs, 2500u);
    // A status request is no start: the window stays as it is.
    QCoreApplication::processEvents();
    QCOMPARE(shown.count(), 0);
    // The endpoint moved with the caption: the state is asked for by the new one.
    QVERIFY(instance.TakeProject("Morlec - Linie2"));
    QVERIFY(CSingleInstance::AskStatus("Morlec - Linie2", answer, why));
    QVERIFY(!CSingleInstance::AskStatus("Morlec - Linie1", answer, why));
    QCOMPARE(why, StatusNoAnswer::kNotRunning);
}

void MorlecAppTest::statusOfNoInstanceOrOfOneThatCannotAnswer() {
    RuntimeFolder runtime("morlec-app-run");
    const std::string caption = "Morlec - Linie1";
    std::string answer;
    StatusNoAnswer why = StatusNoAnswer::kSilent;
    QVERIFY(!CSingleInstance::AskStatus(caption, answer, why));
    QCOMPARE(why, StatusNoAnswer::kNotRunning);

    // An instance that holds its endpoint and takes nobody, as a stopped one: the request
    // waits in its backlog, and then, once the backlog is full, at the connect.
    const std::string path = IpcEndpointPath(CSingleInstance::EndpointName(caption));
    IpcListener hung;
    QVERIFY(hung.Listen(path));
    QVERIFY(!CSingleInstance::AskStatus(caption, answer, why));
    QCOMPARE(why, StatusNoAnswer::kSilent);
    std::vector<IpcSocket> waiting;
    for (int i = 0; i < 200; ++i) {
        IpcSocket client = IpcConnect(path, nullptr, 50);
        if (!client.IsValid()) break;
        waiting.push_back(std::move(client));
    }
    QVERIFY(waiting.size() < 200);
    why = StatusNoAnswer::kNotRunning;
    QVERIFY(!CSingleInstance::AskStatus(caption, answer, why));
    QCOMPARE(why, StatusNoAnswer::kSilent);
}

// What keeps a caption's endpoint from being served.
enum class Blocked { kLockIsAFolder, kRuntimeFolderCannotBeMade, kRuntimeFolderIsOpen };

void MorlecAppTest::endpointThatCannotBeServedIsNeverRunWithout_data() {
    QTest::addColumn<int>("blocked");
    QTest::addColumn<QString>("said");
    QTest::newRow("a folder with a file in the lock file's place")
        << static_cast<int>(Blocked::kLockIsAFolder) << "is a folder that is not empty";
    QTest::newRow("a runtime folder under a plain file")
        << static_cast<int>(Blocked::kRuntimeFolderCannotBeMade) << "cannot create";
    QTest::newRow("a runtime folder that others may enter")
        << static_cast<int>(Blocked::kRuntimeFolderIsOpen) << "may be entered by other users";
}

void MorlecAppTest::endpointThatCannotBeServedIsNeverRunWithout() {
    QFETCH(int, blocked);
    QFETCH(QString, said);
    RuntimeFolder runtime("morlec-app-run");
    const std::string served = "Morlec - Linie1";
    const std::string caption = "Morlec - Linie2";
    CSingleInstance instance;
    QCOMPARE(instance.ClaimOrShow(served), CSingleInstance::Claim::kFirst);
    std::string lockPath = IpcEndpointPath(CSingleInstance::EndpointName(caption)) + ".lock";
    std::optional<RuntimeFolder> elsewhere;
    switch (static_cast<Blocked>(blocked)) {
        case Blocked::kLockIsAFolder:
            QCOMPARE(::mkdir(lockPath.c_str(), 0700), 0);
            WriteWholeFile(lockPath + "/kept", "somebody's");
            break;
        case Blocked::kRuntimeFolderCannotBeMade:
            elsewhere.emplace("morlec-app-run");
            WriteWholeFile(elsewhere->File("file"), "");
            setenv("MORLEC_RUNTIME_DIR", elsewhere->File("file/run").c_str(), 1);
            break;
        case Blocked::kRuntimeFolderIsOpen:
            elsewhere.emplace("morlec-app-run");
            QCOMPARE(::chmod(elsewhere->Path().c_str(), 0755), 0);
            break;
    }
    // A start refuses to run, and says why.
    CSingleInstance start;
    std::string error;
    QCOMPARE(start.ClaimOrShow(caption, &error), CSingleInstance::Claim::kUnavailable);
    QVERIFY2(error.find(said.toStdString()) != std::string::npos, error.c_str());
    QVERIFY(!start.Serving());
    // A running instance whose caption moves there forwards nothing for it, and tells once.
    std::string lines;
    {
        StandardErrorCapture capture;
        QVERIFY(!instance.TakeProject(caption));
        QVERIFY(!instance.TakeProject(caption));
        lines = capture.Text();
    }
    QCOMPARE(std::count(lines.begin(), lines.end(), '\n'), 1);
    QVERIFY2(lines.find("nothing is forwarded for it") != std::string::npos, lines.c_str());
    QVERIFY(!instance.Serving());
    // Once the cause is gone, the instance takes the project at its next try.
    if (elsewhere) {
        elsewhere.reset();
    } else {
        std::filesystem::remove_all(lockPath);
    }
    QVERIFY(instance.TakeProject(caption));
    QVERIFY(instance.Serving());
    QCOMPARE(ClaimElsewhere(caption), CSingleInstance::Claim::kSecond);
}

// ---- Session end -------------------------------------------------------------------------

void MorlecAppTest::endSignalsReachTheWindowThread_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void MorlecAppTest::endSignalsReachTheWindowThread() {
    QFETCH(int, signal);
    CSessionEnd sessionEnd;
    QSignalSpy ending(&sessionEnd, &CSessionEnd::endRequested);
    QSignalSpy sessionEnding(&sessionEnd, &CSessionEnd::sessionEnding);
    // The signal arrives on another thread, as the system may deliver it.
    std::unique_ptr<QThread> sender(QThread::create([signal] { ::raise(signal); }));
    sender->start();
    QVERIFY(sender->wait(kTestDeadline.count()));
    QTRY_COMPARE(ending.count(), 1);
    // Two signals before the window thread looks are one end.
    ::raise(signal);
    ::raise(signal);
    QTRY_COMPARE(ending.count(), 2);
    QTest::qWait(20);
    QCOMPARE(ending.count(), 2);
    // A signal is no end of the session.
    QCOMPARE(sessionEnding.count(), 0);
}

// What the login manager announces, as the test's bus carries it, and whether it ends this
// program's session. Each case is followed by the system's shutdown, announced by the login
// manager itself, so the count is 1 exactly when the case itself was no end.
enum class LoginAnnouncement {
    kShutdown,
    kShutdownCalledOff,
    kOwnSessionRemoved,
    kOtherSessionRemoved,
    kShutdownFromAnotherClient
};
Q_DECLARE_METATYPE(LoginAnnouncement)

void MorlecAppTest::loginManagerEndsTheSession_data() {
    QTest::addColumn<LoginAnnouncement>("announcement");
    QTest::addColumn<bool>("ends");
    QTest::newRow("Shutdown") << LoginAnnouncement::kShutdown << true;
    QTest::newRow("ShutdownCalledOff") << LoginAnnouncement::kShutdownCalledOff << false;
    QTest::newRow("OwnSessionRemoved") << LoginAnnouncement::kOwnSessionRemoved << true;
    QTest::newRow("OtherSessionRemoved") << LoginAnnouncement::kOtherSessionRemoved << false;
    // Any client of the bus may send a signal of the same name; only the login manager's count.
    QTest::newRow("ShutdownFromAnotherClient")
        << LoginAnnouncement::kShutdownFromAnotherClient << false;
}

void MorlecAppTest::loginManagerEndsTheSession() {
    QFETCH(LoginAnnouncement, announcement);
    QFETCH(bool, ends);
    PrivateBus bus;
    if (!bus.Valid()) QSKIP("no dbus-daemon to run a bus of the test's own");
    QDBusConnection login = bus.Connect("login");
    QDBusConnection other = bus.Connect("other");
    QVERIFY(login.isConnected() && other.isConnected());
    QVERIFY(login.registerService(CSessionEnd::kLoginService));

    CSessionEnd sessionEnd(bus.Connect("program"), "c7");
    QSignalSpy ending(&sessionEnd, &CSessionEnd::sessionEnding);
    QSignalSpy endRequested(&sessionEnd, &CSessionEnd::endRequested);
    const auto loginSignal = [](const char* name) {
        return QDBusMessage::createSignal(CSessionEnd::kLoginPath, CSessionEnd::kLoginManager,
                                          name);
    };
    const auto shutdown = [&](bool starting) {
        return loginSignal("PrepareForShutdown") << starting;
    };
    const auto removed = [&](const QString& id) {
        return loginSignal("SessionRemoved")
               << id
               << QVariant::fromValue(QDBusObjectPath("/org/freedesktop/login1/session/" + id));
    };
    MarkerCounter marker;
    QVERIFY(bus.Connect("program").connect("", CSessionEnd::kLoginPath, CSessionEnd::kLoginManager,
                                           "TestMarker", &marker, SLOT(OnMarker())));
    // The program's match rules reach the bus with its first calls; a round trip of the
    // program's own connection makes sure they are in place before anything is sent.
    QVERIFY(bus.Connect("program").interface()->isServiceRegistered(CSessionEnd::kLoginService));

    switch (announcement) {
        case LoginAnnouncement::kShutdown:
            QVERIFY(login.send(shutdown(true)));
            break;
        case LoginAnnouncement::kShutdownCalledOff:
            QVERIFY(login.send(shutdown(false)));
            break;
        case LoginAnnouncement::kOwnSessionRemoved:
            QVERIFY(login.send(removed("c7")));
            break;
        case LoginAnnouncement::kOtherSessionRemoved:
            QVERIFY(login.send(removed("c8")));
            break;
        case LoginAnnouncement::kShutdownFromAnotherClient:
            QVERIFY(other.send(shutdown(true)));
            // Answered only once the bus has passed the signal on.
            QVERIFY(other.interface()->isServiceRegistered(CSessionEnd::kLoginService));
            break;
    }
    const auto handled = [&] {
        const int before = marker.count;
        return login.send(loginSignal("TestMarker")) && PollUntil([&] {
                   QCoreApplication::processEvents();
                   return marker.count > before;
               });
    };
    QVERIFY(handled());
    QCOMPARE(ending.count(), ends ? 1 : 0);
    // The shutdown after it: one end in all, as the program ends its session once.
    QVERIFY(login.send(shutdown(true)));
    QVERIFY(handled());
    QCOMPARE(ending.count(), 1);
    QCOMPARE(endRequested.count(), 0);
}

MORLEC_GUI_TEST_MAIN(MorlecAppTest)
#include "morlecapp_test.moc"
