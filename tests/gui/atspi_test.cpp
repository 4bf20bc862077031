// The main window and both selection dialogs as a screen reader finds them: real windows on
// an X display of the test's own (Xvfb, openbox), served over AT-SPI on an accessibility
// bus of the test's own, and walked from another process (atspi_walk) as an assistive
// technology walks them. Every control that takes the focus has a role and a name without
// a blank at either end, each stop of the Tab key is found there by its name, and the main
// window's controls are announced with their group box. Without Xvfb, openbox, dbus-daemon
// or the AT-SPI programs every test is skipped and says which are missing.

#include <memory>
#include <string>
#include <utility>

#include <QAccessible>
#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTreeView>

#include "app/morlecdlg.h"
#include "config/settings.h"
#include "dialogs/assigntargetsdlg.h"
#include "dialogs/preselectdlg.h"
#include "tests/gui/atspibus.h"
#include "tests/gui/guitestbase.h"
#include "tests/gui/realdisplay.h"
#include "tests/gui/tabstops.h"
#include "tests/gui/windowenvironment.h"
#include "tests/support/plantcatalogue.h"
#include "tests/support/systemfiles.h"
#include "tests/support/tempfolder.h"

namespace {

RealDisplay* g_display = nullptr;
AccessibilityBus* g_bus = nullptr;

// How long the walk of one window may take, the reader's questions answered meanwhile.
constexpr int kWalkDeadlineMs = 60000;

QString WhyNot() {
    return !g_display->why.isEmpty() ? g_display->why : g_bus->why;
}

// One accessible object as the walker found it.
struct Found {
    int depth = 0;
    QString role;
    QString states;
    QString name;
    qsizetype parent = -1;  // index in the tree, -1 for the application

    bool TakesFocus() const {
        return states.contains(u'F') && states.contains(u'S') && states.contains(u'E');
    }
};

QList<Found> ParseTree(const QString& output) {
    QList<Found> tree;
    QList<qsizetype> path;  // the last object seen at each depth
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 4) continue;
        Found found;
        found.depth = fields[0].toInt();
        found.role = fields[1];
        found.states = fields[2];
        found.name = fields[3];
        path.resize(found.depth + 1);
        found.parent = found.depth > 0 ? path[found.depth - 1] : -1;
        path[found.depth] = tree.size();
        tree << found;
    }
    return tree;
}

// Walks this process's tree from another process, answering its questions meanwhile;
// false with a reason when the walk fails or does not end by the deadline.
bool WalkOwnTree(QList<Found>& tree, QString& error) {
    QProcess walker;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The walker ends while the bus library still holds buffers of its own.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    walker.setProcessEnvironment(environment);
    walker.start(AccessibilityWalker(), {QString::number(QCoreApplication::applicationPid())});
    if (!walker.waitForStarted()) {
        error = QStringLiteral("the walker did not start: ") + walker.errorString();
        return false;
    }
    if (!QTest::qWaitFor([&] { return walker.state() == QProcess::NotRunning; }, kWalkDeadlineMs)) {
        walker.kill();
        walker.waitForFinished();
        error = QStringLiteral("the walk did not end within %1 ms").arg(kWalkDeadlineMs);
        return false;
    }
    if (walker.exitStatus() != QProcess::NormalExit || walker.exitCode() != 0) {
        error = QStringLiteral("the walker failed (%1): %2")
                    .arg(walker.exitCode())
                    .arg(QString::fromLocal8Bit(walker.readAllStandardError()));
        return false;
    }
    tree = ParseTree(QString::fromUtf8(walker.readAllStandardOutput()));
    return true;
}

// The focus notices the windows send to the reader: the object and its child.
QList<std::pair<QObject*, int>> g_focusNotices;

void KeepFocusNotice(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus)
        g_focusNotices.append({event->object(), event->child()});
}

// What the reader is told when the focus moves to a cell of a message list: the list's
// notice must name the child that is that cell. Empty when it does.
QString FocusNoticeProblem(QTreeView* view, int row, int column) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* table = face ? face->tableInterface() : nullptr;
    if (!table) return QStringLiteral("the list is no table");
    view->setFocus();
    g_focusNotices.clear();
    // Seen here instead of by the bridge for this one change.
    QAccessible::installUpdateHandler(KeepFocusNotice);
    view->setCurrentIndex(view->model()->index(row, column));
    QAccessible::installUpdateHandler(nullptr);
    if (g_focusNotices.isEmpty() || g_focusNotices.last().first != view)
        return QStringLiteral("no focus notice of the list");
    if (face->child(g_focusNotices.last().second) != table->cellAt(row, column))
        return QStringLiteral("the notice names child %1").arg(g_focusNotices.last().second);
    return QString();
}

bool IsAncestor(const QList<Found>& tree, qsizetype ancestor, qsizetype object) {
    for (qsizetype at = tree[object].parent; at >= 0; at = tree[at].parent) {
        if (at == ancestor) return true;
    }
    return false;
}

// The window's object: the application's child named as the window is.
qsizetype WindowObject(const QList<Found>& tree, const QString& title) {
    for (qsizetype i = 0; i < tree.size(); ++i) {
        if (tree[i].depth == 1 && tree[i].name == title) return i;
    }
    return -1;
}

// The roles that tell a reader how to work a control.
bool IsControlRole(const QString& role) {
    static const QStringList roles = {
        QStringLiteral("push button"), QStringLiteral("check box"), QStringLiteral("radio button"),
        QStringLiteral("combo box"),   QStringLiteral("text"),      QStringLiteral("entry"),
        QStringLiteral("spin button"), QStringLiteral("table"),     QStringLiteral("tree table"),
        QStringLiteral("list"),        QStringLiteral("list box")};
    return roles.contains(role);
}

}  // namespace

class AtSpiTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void mainWindow();
    void preselection();
    void assignment();

private:
    // Walks the tree and checks the window's controls; the window's object in m_tree.
    void CheckWindow(QWidget* window, qsizetype* object);
    // Whether the last table below the window's object in m_tree bears name.
    bool HasTableNamed(qsizetype top, const QString& name) const;

    QList<Found> m_tree;
    std::unique_ptr<CWindowEnvironment> m_env;
    std::unique_ptr<TempFolder> m_folder;
    std::unique_ptr<CMorlecSettings> m_settings;
    std::unique_ptr<CSettingsFilterStore> m_filters;
    CWinCCClassArray m_classes;
    CWinCCAlarmArray m_alarms;
    CStringArray m_targets;
};

void AtSpiTest::init() {
    if (!WhyNot().isEmpty()) QSKIP(qPrintable(WhyNot()));
    m_classes = MakePlantClasses();
    m_alarms = MakePlantCatalogue(30);
    m_targets = MakePlantRecipients();
    m_tree.clear();
}

void AtSpiTest::cleanup() {
    m_filters.reset();
    m_settings.reset();
    m_folder.reset();
    m_env.reset();
}

void AtSpiTest::CheckWindow(QWidget* window, qsizetype* object) {
    QVERIFY(ShowActive(window));
    QVERIFY(QAccessible::isActive());
    QString error;
    QVERIFY2(WalkOwnTree(m_tree, error), qPrintable(error));
    const qsizetype top = WindowObject(m_tree, window->windowTitle());
    QVERIFY2(top >= 0, qPrintable(QStringLiteral("no window \"%1\" among %2 objects")
                                      .arg(window->windowTitle())
                                      .arg(m_tree.size())));
    QStringList problems;
    QStringList names;
    for (qsizetype i = 0; i < m_tree.size(); ++i) {
        const Found& found = m_tree[i];
        if (!IsAncestor(m_tree, top, i) || !found.TakesFocus()) continue;
        names << found.name;
        if (!IsControlRole(found.role))
            problems << QStringLiteral("\"%1\": role %2").arg(found.name, found.role);
        if (found.name.isEmpty())
            problems << QStringLiteral("a %1 without a name").arg(found.role);
        else if (found.name.front().isSpace() || found.name.back().isSpace())
            problems << QStringLiteral("\"%1\": a blank at an end").arg(found.name);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    // Every stop of the Tab key is found by the name Qt gives it.
    const QList<QWidget*> stops = TabStops(window);
    QVERIFY(stops.size() >= 3);
    for (QWidget* stop : stops) {
        const QString name = QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name);
        QVERIFY2(names.contains(name),
                 qPrintable(QStringLiteral("%1 \"%2\" not found among: %3")
                                .arg(stop->objectName(), name, names.join(u'|'))));
    }
    *object = top;
}

void AtSpiTest::mainWindow() {
    m_env = std::make_unique<CWindowEnvironment>();
    QVERIFY(m_env->Valid());
    m_env->WriteSettings(std::string("Project=") + kWindowProject + "\r\n");
    CMorlecDlg& window = m_env->Open();
    qsizetype top = -1;
    CheckWindow(&window, &top);
    if (QTest::currentTestFailed()) return;
    // The controls are announced with the group box around them.
    const auto find = [&](const QString& role, const QString& name) {
        for (qsizetype i = 0; i < m_tree.size(); ++i) {
            if (IsAncestor(m_tree, top, i) && m_tree[i].role == role && m_tree[i].name == name)
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype group = find(QStringLiteral("panel"), QStringLiteral("Weiterleitung"));
    QVERIFY(group >= 0);
    const std::pair<const char*, const char*> members[] = {
        {"combo box", "Weitergabe von Quittierungen:"},
        {"combo box", "Weitergabe von Gehend Ereignissen:"},
        {"check box", "Quittierung von Tavrix an WinCC zurückmelden"},
        {"check box", "Meldungsprioritäten verwenden"},
    };
    for (const auto& [role, name] : members) {
        const qsizetype control = find(QLatin1String(role), QString::fromUtf8(name));
        QVERIFY2(control >= 0, name);
        QCOMPARE(m_tree[control].parent, group);
    }
    // The page the controls stand on is no stop.
    for (qsizetype i = 0; i < m_tree.size(); ++i) {
        if (IsAncestor(m_tree, top, i) && m_tree[i].role == QLatin1String("scroll pane"))
            QVERIFY2(!m_tree[i].TakesFocus(), "the page takes the focus");
    }
}

bool AtSpiTest::HasTableNamed(qsizetype top, const QString& name) const {
    bool table = false;
    for (qsizetype i = 0; i < m_tree.size(); ++i) {
        if (IsAncestor(m_tree, top, i) && m_tree[i].role == QLatin1String("table"))
            table = m_tree[i].name == name;
    }
    return table;
}

void AtSpiTest::preselection() {
    m_folder = std::make_unique<TempFolder>("morlec-atspi");
    QVERIFY(m_folder->Valid());
    m_settings =
        std::make_unique<CMorlecSettings>(TestSystemFiles(), m_folder->Path() + "/morlec.cfg");
    m_filters = std::make_unique<CSettingsFilterStore>(*m_settings);
    CPreselectDlg dialog(m_classes, m_alarms, *m_filters);
    qsizetype top = -1;
    CheckWindow(&dialog, &top);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(HasTableNamed(top, dialog.windowTitle()),
             "the message list is no table named after the dialog");
    const QString notice =
        FocusNoticeProblem(FindControl<QTreeView>(&dialog, CPreselectDlg::kIdList), 3, 1);
    QVERIFY2(notice.isEmpty(), qPrintable(notice));
}

void AtSpiTest::assignment() {
    CAssignTargetsDlg dialog(m_classes, m_alarms, m_targets);
    qsizetype top = -1;
    CheckWindow(&dialog, &top);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(HasTableNamed(top, dialog.windowTitle()),
             "the message list is no table named after the dialog");
    const QString notice =
        FocusNoticeProblem(FindControl<QTreeView>(&dialog, CAssignTargetsDlg::kIdList), 2, 3);
    QVERIFY2(notice.isEmpty(), qPrintable(notice));
}

int main(int argc, char** argv) {
    RealDisplay display;
    AccessibilityBus bus;
    g_display = &display;
    g_bus = &bus;
    StartDisplay(display);
    if (display.why.isEmpty()) StartAccessibilityBus(bus);
    // Without the programs the tests run on the offscreen platform, only to be skipped.
    if (!WhyNot().isEmpty()) UseOffscreenPlatformByDefault();
    int result = 0;
    {
        QApplication application(argc, argv);
        AtSpiTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    g_display = nullptr;
    g_bus = nullptr;
    return result;
}

#include "atspi_test.moc"
