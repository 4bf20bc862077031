/*
 * Drives and inspects real widgets for the GUI tests: it waits for windows, sends keys, ends modal
 * windows from a timer, reads mnemonics, frame lines and focus order, and saves pictures.
 * RunGuiTest fixes the order of the start: the platform goes into the environment, the application
 * object reads it, then the screen file is deleted and the tests run. The name of that file is
 * kept process-wide between these steps. Both mnemonic queries read the same sorted map, so their
 * letters agree.
 */
#include "tests/gui/guitestbase.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

bool ShowActive(QWidget* window) {
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) return false;
    // Activation is asked for once the window is exposed; either wait running out gives false.
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

bool PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    QTest::keyClick(focus, key, modifiers);
    return true;
}

CModalAnswer::CModalAnswer(Answer answer) : m_answer(std::move(answer)) {
    connect(&m_poll, &QTimer::timeout, this, &CModalAnswer::Poll);
    // A modal exec() blocks the test but runs its own event loop, in which this timer still fires.
    // The object must therefore exist before the call that opens the window.
    m_poll.start(10);
}

void CModalAnswer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // An open menu is a popup and not the active modal widget, so it is looked for second.
    if (!modal) modal = QApplication::activePopupWidget();
    if (!modal) return;
    // The name is noted on each tick that finds a window, so one that stays open is listed again.
    // The answer may close the window but must not delete it, as the pointer is used afterwards.
    m_seen << modal->objectName();
    if (m_answer) m_answer(modal);
    // An answer may have ended the window already.
    if (!modal->isVisible()) return;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

namespace {

// The letter after the first single ampersand, upper case; none for a text without one.
QChar MnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            // Steps over both characters of a literal ampersand: "A && &B" gives B, not a blank or
            // the second ampersand.
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return QChar();
}

}  // namespace

namespace {

// The texts of the window's controls that carry a mnemonic, by their mnemonic letter.
QMap<QChar, QStringList> MnemonicUsers(const QWidget* window) {
    QMap<QChar, QStringList> users;
    const auto note = [&](const QString& text) {
        const QChar letter = MnemonicOf(text);
        if (!letter.isNull()) users[letter] << text;
    };
    if (auto* menu = qobject_cast<const QMenu*>(window)) {
        for (const QAction* action : menu->actions()) note(action->text());
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // findChildren also descends into child dialogs; comparing window() keeps their controls
        // out, since mnemonics clash only within one window.
        if (button->window() == window) note(button->text());
    }
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->window() == window && label->buddy()) note(label->text());
    }
    for (const QGroupBox* group : window->findChildren<QGroupBox*>()) {
        if (group->window() == window && group->isCheckable()) note(group->title());
    }
    return users;
}

}  // namespace

QString MnemonicLetters(const QWidget* window) {
    QString letters;
    for (QChar letter : MnemonicUsers(window).keys()) letters += letter;
    return letters;
}

QStringList SharedMnemonics(const QWidget* window) {
    const QMap<QChar, QStringList> users = MnemonicUsers(window);
    QStringList shared;
    for (auto it = users.cbegin(); it != users.cend(); ++it) {
        if (it.value().size() > 1)
            shared << QString(it.key()) + QStringLiteral(": ") +
                          it.value().join(QStringLiteral(" | "));
    }
    return shared;
}

int GroupFrameTop(QWidget* window, const QGroupBox* group, int x) {
    QApplication::processEvents();
    // Pending layout and paint events have run by now, so the picture shows the final places. Its
    // pixels are read with window coordinates, which fits a device pixel ratio of 1; x must lie
    // inside the picture.
    const QImage image = window->grab().toImage();
    const QColor background = window->palette().color(QPalette::Window);
    const QPoint origin = group->mapTo(window, QPoint(0, 0));
    for (int y = origin.y(); y < origin.y() + group->height() && y < image.height(); ++y) {
        if (image.pixelColor(x, y) != background) return y;
    }
    return -1;
}

QStringList TabOrder(QWidget* first, const QStringList& others) {
    QStringList order;
    QWidget* widget = first;
    int steps = 0;
    // The first widget is examined before the end condition, which would otherwise stop at once.
    // The limit of 1000 widgets ends the walk should the chain not lead back to it.
    do {
        bool numeric = false;
        widget->objectName().toInt(&numeric);
        if ((numeric || others.contains(widget->objectName())) &&
            (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled())
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget && widget != first && ++steps < 1000);
    return order;
}

QString SaveScreenshot(QWidget* widget, const QString& name, QImage* image) {
    QString folder = qEnvironmentVariable("MORLEC_SCREENSHOT_DIR");
    if (folder.isEmpty()) folder = QDir::currentPath() + QStringLiteral("/screenshots");
    // On this failure *image stays untouched, whereas a failed save further down still leaves the
    // grab in it.
    if (!QDir().mkpath(folder)) return QString();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // Views lay out their rows and scroll bars from the event loop.
    QApplication::processEvents();
    const QPixmap grab = widget->grab();
    if (image) *image = grab.toImage();
    return grab.save(path) ? path : QString();
}

namespace {

// The offscreen platform's configuration, written for this process.
QString g_screenFile;

}  // namespace

void UseOffscreenPlatformByDefault() {
    // Another platform, or the offscreen one with options of its own, is left as named.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") return;
    int width = 1600;
    int height = 1200;
    // Both parts must be positive numbers: "1280x1000" is taken, while "1280" or "0x1000" keeps
    // 1600 by 1200.
    const QStringList size = qEnvironmentVariable("MORLEC_TEST_SCREEN").split(u'x');
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) {
        width = size[0].toInt();
        height = size[1].toInt();
    }
    // The process id keeps test programs that run at the same time from overwriting each other's
    // file.
    g_screenFile = QDir::temp().filePath(
        QStringLiteral("morlec-screen-%1.json").arg(QCoreApplication::applicationPid()));
    QFile file(g_screenFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    file.write(QStringLiteral("{ \"screens\": [ { \"name\": \"Screen1\", \"x\": 0, \"y\": 0, "
                              "\"width\": %1, \"height\": %2, \"logicalDpi\": 96 } ] }")
                   .arg(width)
                   .arg(height)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + g_screenFile).toLocal8Bit());
}

int RunGuiTest(int argc, char** argv, const std::function<int(int, char**)>& run) {
    UseOffscreenPlatformByDefault();
    QApplication application(argc, argv);
    if (!g_screenFile.isEmpty()) QFile::remove(g_screenFile);
    return run(argc, argv);
}
