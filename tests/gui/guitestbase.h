#pragma once

// What every GUI test shares: controls found by their template ids, modal windows answered
// as an operator would, screenshots, and a main() that runs a QTest class under the
// offscreen platform unless the environment names another.

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

// The control of a window with the given template id, or nullptr.
template <class T = QWidget>
T* FindControl(const QWidget* window, int id) {
    return window->findChild<T*>(QString::number(id));
}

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

// Saves a grab of the widget as <name>.png under the build's screenshot folder; the path,
// or an empty text when it could not be saved.
QString SaveScreenshot(QWidget* widget, const QString& name);

int RunGuiTest(int argc, char** argv, const std::function<int(int, char**)>& run);

#define MORLEC_GUI_TEST_MAIN(TestClass)                                 \
    int main(int argc, char** argv) {                                   \
        return RunGuiTest(argc, argv, [](int count, char** arguments) { \
            TestClass test;                                             \
            return QTest::qExec(&test, count, arguments);               \
        });                                                             \
    }
