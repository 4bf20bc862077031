#pragma once

// The "Rufprotokoll" window: the page log newest first through its filters, live while it is
// open, one message's story below, and the rows shown saved as CSV. It draws and forwards;
// the view model of station/ decides what is asked and shown, on a worker of its own.

#include <memory>

#include <QDialog>
#include <QTimer>

#include "station/pagelogview.h"
#include "station/pagelogwindowview.h"
#include "store/pagelogsource.h"

class CFileDialog;
class CPageLogTableModel;
class IFsBackend;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class CPageLogWnd : public QDialog, public IPageLogWindowView {
    Q_OBJECT

public:
    // The object names of the window and its controls, by which tests and accessibility
    // tools find them.
    static constexpr const char* kName = "pageLogWindow";
    static constexpr const char* kNameFrom = "from";
    static constexpr const char* kNameFromTime = "fromTime";
    static constexpr const char* kNameTo = "to";
    static constexpr const char* kNameToTime = "toTime";
    static constexpr const char* kNameMessage = "message";
    static constexpr const char* kNameFaultsOnly = "faultsOnly";
    static constexpr const char* kNameList = "list";
    static constexpr const char* kNameStory = "story";
    static constexpr const char* kNameShowStory = "showStory";
    static constexpr const char* kNameExport = "export";
    static constexpr const char* kNameClose = "close";
    static constexpr const char* kNameState = "state";
    static constexpr const char* kNameExportDialog = "pageLogExportDialog";
    // How often the open window asks for new rows, and how long typing waits before the
    // filter follows it.
    static constexpr int kPollMs = 1000;
    static constexpr int kTypingMs = 300;

    // source, files and fileDialog must outlive the window; files writes the CSV.
    CPageLogWnd(std::unique_ptr<IPageLogSource> source, IFsBackend& files, CFileDialog& fileDialog,
                QWidget* parent = nullptr);
    ~CPageLogWnd() override;

    CPageLogView& Model() { return m_model; }

    // ---- IPageLogWindowView ----------------------------------------------------------------
    void Post(std::function<void()> call) override;
    void BeginReset() override;
    void EndReset() override;
    void BeginInsert(size_t first, size_t count) override;
    void EndInsert() override;
    void StoryChanged() override;
    void ShowFailure(const std::string& text) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    // The filter as the controls say it, handed to the model.
    void ApplyFilter();
    void ShowStory();
    void ExportCsv();
    // The line under the list: rows shown, loading, or why a query failed.
    void ShowState();
    void SizeColumns(QTableView* table) const;

    std::unique_ptr<IPageLogSource> m_source;
    IFsBackend& m_files;
    CFileDialog& m_fileDialog;
    CPageLogView m_model;
    std::vector<PageLogEntry> m_emptyStory;
    CPageLogTableModel* m_listModel = nullptr;
    CPageLogTableModel* m_storyModel = nullptr;
    // A row inserted on top keeps the rows the operator looks at where they are.
    bool m_bKeepPlace = false;
    int m_insertedOnTop = 0;
    QString m_failure;

    QCheckBox* m_from = nullptr;
    QDateTimeEdit* m_fromTime = nullptr;
    QCheckBox* m_to = nullptr;
    QDateTimeEdit* m_toTime = nullptr;
    QLineEdit* m_message = nullptr;
    QCheckBox* m_faultsOnly = nullptr;
    QTableView* m_list = nullptr;
    QTableView* m_story = nullptr;
    QLabel* m_storyTitle = nullptr;
    QPushButton* m_showStory = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_state = nullptr;
    QTimer m_poll;
    QTimer m_typing;
};
