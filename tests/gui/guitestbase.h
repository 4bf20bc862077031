#pragma once

// What every GUI test shares: controls found by their template ids (the constants of the
// windows' headers), keys sent to the focused control, modal windows answered as an operator
// would, screenshots, and a main() that runs a QTest class under
// the offscreen platform unless the environment names another.

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

// The control with that template id among the window's children, nullptr when there is none
// or it is of another kind.
template <class T = QWidget>
T* FindControl(const QWidget* window, int id) {
    return window->findChild<T*>(QString::number(id));
}

// Shows window and waits until it is active, so that keys go to its focused control.
bool ShowActive(QWidget* window);

// Presses and releases key on the control that has the keyboard focus; false when none has.
bool PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Answers every modal window that opens while it lives: it is handed to the answer (which
// may read or end it), then rejected unless the answer ended it. The object names of the windows
// seen are kept in order.
class CModalAnswer : public QObject {
    Q_OBJECT

public:
    using Answer = std::function<void(QWidget* modal)>;
    explicit CModalAnswer(Answer answer = {});

    const QStringList& Seen() const { return m_seen; }

private:
    void Poll();

    Answer m_answer;
    QTimer m_poll;
    QStringList m_seen;
};

// The mnemonic letters (upper case) that more than one control of the window uses: buttons,
// check boxes, labels with a buddy and group boxes, and the actions of a menu. Each letter
// is given with the texts that share it, "E: &Empfänger... | G&ehend:".
QStringList SharedMnemonics(const QWidget* window);
// The mnemonic letters (upper case) of those controls, each once, in alphabetical order.
QString MnemonicLetters(const QWidget* window);

// The first line of the window's picture, in window coordinates, where something is drawn
// in the column x below the group box's top edge: its frame line, or whatever stands in
// front of it. -1 when nothing is.
int GroupFrameTop(QWidget* window, const QGroupBox* group, int x);

// The object names of the controls that the Tab key visits from first on, in its order,
// once round, only those whose names are numbers (template ids) or are listed in others.
QStringList TabOrder(QWidget* first, const QStringList& others = {});

// Saves a grab of the widget as <name>.png in the folder MORLEC_SCREENSHOT_DIR (default:
// "screenshots" in the working folder); the path, or an empty text when it could not be saved.
// The grab itself goes to *image when asked for.
QString SaveScreenshot(QWidget* widget, const QString& name, QImage* image = nullptr);

// Without a display, or with the offscreen platform named bare, the tests run on the
// offscreen platform, which must be chosen before the application object exists. Its one screen is
// 1600 by 1200 pixels, or as large as MORLEC_TEST_SCREEN says ("1280x1000"). The file that tells
// the platform so is removed once the application object exists.
void UseOffscreenPlatformByDefault();

// Makes the application object and runs the tests in it.
int RunGuiTest(int argc, char** argv, const std::function<int(int, char**)>& run);

#define MORLEC_GUI_TEST_MAIN(TestClass)                                 \
    int main(int argc, char** argv) {                                   \
        return RunGuiTest(argc, argv, [](int count, char** arguments) { \
            TestClass test;                                             \
            return QTest::qExec(&test, count, arguments);               \
        });                                                             \
    }
