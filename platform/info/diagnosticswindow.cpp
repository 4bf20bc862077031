#include "platform/info/diagnosticswindow.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/info/windowkeeper.h"
#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/qttext/qttext.h"
#include "platform/qttext/uitext.h"
#include "platform/trace/timestamp.h"
#include "platform/trace/viewerserver.h"

namespace {

// The trace viewer's endpoint, as the trace link looks it up.
constexpr const char* kViewerName = "Vesk";
// How long queued lines wait, at most, before the window shows them together.
constexpr int kShowMs = 50;

}  // namespace

CDiagnosticsWindow::CDiagnosticsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QLatin1String(kName));
    setWindowTitle(UiText("Morlec - Diagnose"));

    m_status = new QLabel(this);
    m_status->setObjectName(QLatin1String(kNameStatus));
    m_status->setWordWrap(true);
    m_lines = new QPlainTextEdit(this);
    m_lines->setObjectName(QLatin1String(kNameLines));
    m_lines->setReadOnly(true);
    m_lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The lines in the desktop's fixed-pitch font, as large as the window's own, so that a
    // larger font of the desktop enlarges them too.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font().pointSizeF() > 0) fixed.setPointSizeF(font().pointSizeF());
    m_lines->setFont(fixed);
    // Until the first line comes the window says why it may stay empty.
    m_lines->setPlaceholderText(UiText(
        "Noch keine Diagnosezeilen. Morlec schreibt sie, solange im Hauptfenster \"Diagnose\" "
        "eingeschaltet ist; Störungen schreibt es immer."));

    auto* clear = new QPushButton(UiText("&Leeren"), this);
    clear->setObjectName(QLatin1String(kNameClear));
    connect(clear, &QPushButton::clicked, this, [this] {
        m_lines->clear();
        m_keptLengths.clear();
        m_keptChars = 0;
    });
    auto* close = new QPushButton(UiText("&Schließen"), this);
    close->setObjectName(QLatin1String(kNameClose));
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(clear);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_lines, 1);
    layout->addLayout(buttons);
    // 720 by 420 pixels, or, where the window's font makes that too small, about a hundred
    // characters wide and two dozen lines high; the keeper bounds it by the screen.
    const QFontMetrics metrics = fontMetrics();
    resize(QSize(720, 420).expandedTo(
        QSize(metrics.averageCharWidth() * 100, metrics.lineSpacing() * 24)));

    m_show.setSingleShot(true);
    m_show.setInterval(kShowMs);
    connect(&m_show, &QTimer::timeout, this, &CDiagnosticsWindow::ShowQueued);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &CDiagnosticsWindow::TryServe);
    TryServe();
}

CDiagnosticsWindow::~CDiagnosticsWindow() {
    // A window still open at the end of the program is kept where it stands.
    KeepPlace();
    m_retry.stop();
    StopServing();
}

void CDiagnosticsWindow::setVisible(bool visible) {
    if (visible && !isVisible() && !m_bPlaced) {
        m_bPlaced = true;
        if (IInfoWindowKeeper* keeper = InfoWindowKeeper()) keeper->Restore(*this, kPlaceName);
    }
    if (!visible) KeepPlace();
    QWidget::setVisible(visible);
}

void CDiagnosticsWindow::KeepPlace() const {
    if (!isVisible() || isMinimized()) return;
    if (IInfoWindowKeeper* keeper = InfoWindowKeeper()) keeper->Keep(*this, kPlaceName);
}

void CDiagnosticsWindow::TryServe() {
    std::string error;
    const std::string path = IpcEndpointPath(kViewerName, &error);
    if (!path.empty()) {
        auto listener = std::make_unique<IpcListener>();
        if (listener->Listen(path, &error)) {
            m_listener = std::move(listener);
            // Lines arrive on the server's threads, stamped with their time of arrival, and
            // are queued for the window's thread without waiting for it: a sender on the
            // window's own thread gets its answer while the window is busy sending. The
            // queue is bounded, and the window is woken once for all that is queued.
            m_server = std::make_unique<CViewerServer>(
                *m_listener,
                [this](const std::string& segment, bool newLine) {
                    ViewerSegment queued{newLine ? TimeStamp() : std::string(), segment, newLine};
                    if (m_queue.Push(std::move(queued))) {
                        QMetaObject::invokeMethod(
                            this, [this] { m_show.start(); }, Qt::QueuedConnection);
                    }
                },
                true);
            m_server->Start();
            m_retry.stop();
            m_status->setText(UiText(
                "Dieses Fenster zeigt die Diagnosezeilen von Morlec, solange es offen ist."));
            return;
        }
        if (IpcConnect(path).IsValid()) {
            m_status->setText(
                UiText("Ein laufender Vesk zeigt die Diagnosezeilen. Dieses Fenster übernimmt sie, "
                       "sobald er endet."));
            m_retry.start();
            return;
        }
    }
    m_status->setText(
        UiText("Die Diagnosezeilen können nicht empfangen werden: %1").arg(ToQString(error)));
    m_retry.start();
}

void CDiagnosticsWindow::StopServing() {
    if (m_server) m_server->Stop();
    m_server.reset();
    if (m_listener) m_listener->Close();
    m_listener.reset();
}

void CDiagnosticsWindow::ShowQueued() {
    for (const ViewerSegment& segment : m_queue.Take())
        Append(ToQString(segment.stamp), ToQString(segment.text), segment.newLine);
    TrimKept();
}

void CDiagnosticsWindow::Append(const QString& stamp, const QString& segment, bool newLine) {
    QString text = segment;
    while (text.endsWith(u'\n') || text.endsWith(u'\r')) text.chop(1);
    // A continued line (it starts with a tab) goes on below its beginning, without a time
    // stamp of its own, as vesk prints it.
    const QString line = newLine ? stamp + text : text;
    m_lines->appendPlainText(line);
    // appendPlainText makes a block of each line the text holds.
    const qsizetype blocks = line.count(u'\n') + 1;
    for (qsizetype i = 1; i < blocks; ++i) m_keptLengths.push_back(0);
    m_keptLengths.push_back(static_cast<size_t>(line.size()));
    m_keptChars += static_cast<size_t>(line.size());
}

void CDiagnosticsWindow::TrimKept() {
    int remove = 0;
    while (!m_keptLengths.empty() &&
           (m_keptLengths.size() > kMaxKeptLines || m_keptChars > kMaxKeptChars)) {
        m_keptChars -= m_keptLengths.front();
        m_keptLengths.pop_front();
        ++remove;
    }
    if (remove == 0) return;
    QTextCursor cursor(m_lines->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, remove);
    if (m_keptLengths.empty()) cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}
