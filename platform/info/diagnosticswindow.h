#pragma once

// The diagnostics window of the info component: it shows the diagnostic lines as they come.
// It is itself a trace viewer: while no other viewer serves the endpoint "Vesk" it serves
// it, so the program's lines reach it through the same trace link that a running vesk
// would get them by. While a vesk serves, the window says so and takes the endpoint over
// once the vesk has ended.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "platform/trace/linequeue.h"

class CViewerServer;
class IpcListener;
class QLabel;
class QPlainTextEdit;

class CDiagnosticsWindow : public QWidget {
    Q_OBJECT

public:
    explicit CDiagnosticsWindow(QWidget* parent = nullptr);
    // Gives the endpoint up; lines still on their way are dropped.
    ~CDiagnosticsWindow() override;

    // The object names of the window and of its parts, by which tests and accessibility tools
    // find them.
    static constexpr const char* kName = "diagnosticsWindow";
    static constexpr const char* kNameStatus = "status";
    static constexpr const char* kNameLines = "lines";
    static constexpr const char* kNameClear = "clear";
    static constexpr const char* kNameClose = "close";

    // The name its size and place are kept under.
    static constexpr const char* kPlaceName = "Diagnostics";

    bool IsServing() const { return m_server != nullptr; }

    // Opens at the size and place it was left at, through the program's keeper, and keeps
    // them when it is hidden or closed.
    void setVisible(bool visible) override;
    // How often the endpoint is tried again while another viewer serves it.
    static constexpr int kRetryMs = 2000;
    // What the window holds, in characters and lines, and what may wait for the window's
    // thread, in bytes: a flood of lines from any process of the user costs no more memory
    // than these, and the lines that do not fit are dropped with a line that counts them.
    static constexpr size_t kMaxKeptChars = 4 * 1024 * 1024;
    static constexpr size_t kMaxKeptLines = 20000;
    static constexpr size_t kMaxQueuedBytes = 1024 * 1024;

private:
    // Serves the endpoint when no other viewer does; shows what became of it.
    void TryServe();
    void StopServing();
    // Shows what the server's threads have queued, on the window's thread.
    void ShowQueued();
    // One finished segment of a line, on the window's thread.
    void Append(const QString& stamp, const QString& segment, bool newLine);
    // Removes the oldest lines while the window holds more than it keeps.
    void TrimKept();

    // Keeps the size and place through the program's keeper, while the window is shown.
    void KeepPlace() const;

    bool m_bPlaced = false;
    QLabel* m_status;
    QPlainTextEdit* m_lines;
    QTimer m_retry;
    // Coalesces the queued lines into one update of the window at a time.
    QTimer m_show;
    CViewerLineQueue m_queue{kMaxQueuedBytes};
    // The length of every line the window holds, oldest first, and their sum.
    std::deque<size_t> m_keptLengths;
    size_t m_keptChars = 0;
    std::unique_ptr<IpcListener> m_listener;
    std::unique_ptr<CViewerServer> m_server;
};
