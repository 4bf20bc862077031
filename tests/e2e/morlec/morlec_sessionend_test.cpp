// The end of the desktop session with the real program, on a desktop without a session
// manager: a message bus of the test's own stands in for the system bus, and the test plays
// the login manager on it. Its announcement of the shutdown, or of the end of the program's
// own login session, sends "[exit()]" to tavrix-sim although "Mit Morlec auch Tavrix beenden"
// is off, and the program ends in order.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>
#include <gtest/gtest.h>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"
#include "tests/support/childprocess.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kLoginService = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";
constexpr const char* kBusDaemon = "/usr/bin/dbus-daemon";
// The login session the program is started in.
constexpr const char* kSessionId = "e2e7";

enum class Announcement { kShutdown, kOwnSessionRemoved };

class MorlecSessionEndTest : public testing::TestWithParam<Announcement> {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "morlec_sessionend_e2e_test";
        static char* argv[] = {name, nullptr};
        s_application = std::make_unique<QCoreApplication>(argc, argv);
    }
    static void TearDownTestSuite() { s_application.reset(); }

    void SetUp() override {
        ASSERT_TRUE(m_plant.Start()) << m_plant.Report();
        if (::access(kBusDaemon, X_OK) != 0 ||
            !m_bus.Start(kBusDaemon,
                         {"--session", "--nofork", "--nopidfile", "--print-address=1"})) {
            GTEST_SKIP() << "no dbus-daemon to run a bus of the test's own";
        }
        ASSERT_TRUE(m_bus.WaitForOutput("\n"));
        const std::string output = m_bus.Output();
        m_address = output.substr(0, output.find('\n'));
        // The program takes both from the environment it is started in.
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);
        ::setenv("XDG_SESSION_ID", kSessionId, 1);
        m_login = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(m_address), "login"));
        ASSERT_TRUE(m_login->isConnected());
        ASSERT_TRUE(m_login->registerService(kLoginService));
    }

    void TearDown() override {
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        ::unsetenv("XDG_SESSION_ID");
        m_login.reset();
        QDBusConnection::disconnectFromBus("login");
        if (m_bus.Running()) m_bus.Terminate();
    }

    // The login manager's announcement, passed on by the bus once the call after it is
    // answered.
    bool Announce(Announcement announcement) {
        QDBusMessage signal;
        if (announcement == Announcement::kShutdown) {
            signal = QDBusMessage::createSignal(kLoginPath, kLoginManager, "PrepareForShutdown");
            signal << true;
        } else {
            signal = QDBusMessage::createSignal(kLoginPath, kLoginManager, "SessionRemoved");
            signal << QString(kSessionId)
                   << QVariant::fromValue(QDBusObjectPath(
                          QString("/org/freedesktop/login1/session/") + kSessionId));
        }
        return m_login->send(signal) && m_login->interface()->isServiceRegistered(kLoginService);
    }

    static std::unique_ptr<QCoreApplication> s_application;
    Plant m_plant;
    ChildProcess m_bus;
    std::string m_address;
    std::unique_ptr<QDBusConnection> m_login;
};

std::unique_ptr<QCoreApplication> MorlecSessionEndTest::s_application;

TEST_P(MorlecSessionEndTest, SendsExitAlthoughNotTickedAndEnds) {
    MorlecProgram morlec;
    std::vector<std::string> settings = ShiftSettings(kPlantProject);
    settings.push_back("ExitTavrixOnClose=0");
    ASSERT_TRUE(morlec.Valid() && morlec.WriteConfig(settings) &&
                morlec.WriteCatalogue("Klaeranlage") && morlec.Start({"-DEBUG"}));
    // The program listens to the login manager from before its window opens, so by the time
    // its station pages, its match rules are in place.
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << morlec.Errors();
    ASSERT_TRUE(m_plant.WinCC({"raise", "1003"}));
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1003"))) << m_plant.Report();
    const std::string config = morlec.ReadFile("morlec.cfg");

    ASSERT_TRUE(Announce(GetParam()));
    EXPECT_EQ(morlec.Process().Wait(30s), 0) << morlec.Errors();
    EXPECT_TRUE(m_plant.WaitTavrix("ACCEPT [exit()]\n")) << m_plant.Report();
    EXPECT_EQ(m_plant.TavrixProcess().Wait(), 0);
    EXPECT_EQ(morlec.ReadFile("morlec.cfg"), config);
}

INSTANTIATE_TEST_SUITE_P(LoginManager, MorlecSessionEndTest,
                         testing::Values(Announcement::kShutdown, Announcement::kOwnSessionRemoved),
                         [](const testing::TestParamInfo<Announcement>& info) {
                             return std::string(info.param == Announcement::kShutdown
                                                    ? "Shutdown"
                                                    : "OwnSessionRemoved");
                         });

}  // namespace
