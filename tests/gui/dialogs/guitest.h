#pragma once

// What the GUI tests of the windows share: controls found by their template id, keys sent
// to the focused control as an operator's would be, and screenshots under the build folder.

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

// The control with that id among the window's children, nullptr when there is none or it
// is of another kind.
template <class T>
T* FindControl(const QWidget* window, int id) {
    return window->findChild<T*>(QString::number(id));
}

// Shows window and waits until it is active, so that keys go to its focused control.
bool ShowActive(QWidget* window);

// Presses and releases key on the control that has the keyboard focus; false when none has.
bool PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Saves a picture of window as <name>.png in the folder MORLEC_SCREENSHOT_DIR (default:
// "screenshots" in the working folder); returns the file's path, empty when it failed.
QString SaveScreenshot(QWidget* window, const QString& name);

// Without a display the tests run on the offscreen platform, which must be chosen before
// the application object exists.
void UseOffscreenPlatformByDefault();

#define MORLEC_GUI_TEST_MAIN(TestClass)         \
    int main(int argc, char** argv) {           \
        UseOffscreenPlatformByDefault();        \
        QApplication app(argc, argv);           \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }
