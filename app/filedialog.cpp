/*
 * Records each request, then answers it with a path set beforehand or else by running a modal
 * QFileDialog built from it; open and save share one routine and differ only in the accept and
 * file modes.
 */
#include "app/filedialog.h"

#include <utility>

#include <QFileDialog>

std::optional<QString> CFileDialog::GetOpenFileName(QWidget* parent,
                                                    const FileDialogRequest& request) {
    return Ask(parent, request, true);
}

std::optional<QString> CFileDialog::GetSaveFileName(QWidget* parent,
                                                    const FileDialogRequest& request) {
    return Ask(parent, request, false);
}

std::optional<QString> CFileDialog::Ask(QWidget* parent, const FileDialogRequest& request,
                                        bool open) {
    // Stored before either way of answering, so a request that ends in a cancel is kept too.
    m_lastRequest = request;
    if (m_nextFileName) {
        std::optional<QString> answer = std::move(m_nextFileName);
        // A moved-from optional still holds a value, so without the reset the next request would
        // also be answered without a dialog.
        m_nextFileName.reset();
        return answer;
    }
    QFileDialog dialog(parent);
    dialog.setObjectName(request.objectName);
    dialog.setWindowTitle(request.caption);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(request.nameFilters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.front();
}

void CFileDialog::SetNextFileName(const QString& path) {
    m_nextFileName = path;
}
