#pragma once

// The one door through which the windows ask the operator for a file. A window asks it
// instead of running a QFileDialog itself, so that a test can give the next answer without a
// dialog and its file model (which loads the folder on threads of its own) ever showing.

#include <optional>

#include <QString>
#include <QStringList>

class QWidget;

// What a window asks for: an existing file to open, or a file to write.
struct FileDialogRequest {
    QString objectName;  // the dialog's, by which tests and accessibility tools find it
    QString caption;
    QStringList nameFilters;
    QString defaultSuffix;
};

class CFileDialog {
public:
    // The path of the file the operator chose, or nothing when the choice was cancelled. Shows
    // a modal QFileDialog over parent, unless a test set the next answer.
    std::optional<QString> GetOpenFileName(QWidget* parent, const FileDialogRequest& request);

    // The path of the file to write that the operator chose (an existing one after asking
    // whether to replace it), or nothing when cancelled; a test's next answer as above.
    std::optional<QString> GetSaveFileName(QWidget* parent, const FileDialogRequest& request);

    // The next GetOpenFileName or GetSaveFileName gives path at once and shows no dialog; the one
    // after that shows the dialog again.
    void SetNextFileName(const QString& path);
    // The last request asked of it, answered by the operator or by a test; nothing before the
    // first.
    const std::optional<FileDialogRequest>& LastRequest() const { return m_lastRequest; }

private:
    // A file to open (an existing one) or to write.
    std::optional<QString> Ask(QWidget* parent, const FileDialogRequest& request, bool open);

    std::optional<QString> m_nextFileName;
    std::optional<FileDialogRequest> m_lastRequest;
};
