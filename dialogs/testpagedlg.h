#pragma once

// "Testruf senden": the modal dialog in which the operator sends a test page to a recipient of
// Tavrix's list. It draws the recipient list, the page's text, the call id of the page sent
// and a note, and hands every change to CTestPageModel, which decides what is enabled, what is
// said and what is sent. Each control carries one of the names below as its object name.

#include <string>

#include <QDialog>

#include "station/testpagemodel.h"
#include "station/testpageview.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CTestPageDlg : public QDialog, private ITestPageView {
    Q_OBJECT

public:
    // host and time name the station and the moment in the prefilled text; send is the
    // station's door, called on the window thread while the dialog runs.
    CTestPageDlg(TestPageStation station, const std::string& host, const std::string& time,
                 TestPageSend send, QWidget* parent = nullptr);
    ~CTestPageDlg() override;

    static constexpr const char* kName = "testPageDialog";
    static constexpr const char* kNameRecipient = "recipient";
    static constexpr const char* kNameText = "pageText";
    static constexpr const char* kNameCallId = "callId";
    static constexpr const char* kNameNote = "note";
    static constexpr const char* kNameSend = "send";
    static constexpr const char* kNameClose = "close";

private:
    // ITestPageView
    void SetRecipients(const std::vector<std::string>& names) override;
    int GetRecipient() const override;
    void SetRecipient(int index) override;
    std::string GetPageText() const override;
    void SetPageText(const std::string& text) override;
    void EnableChoice(bool enabled) override;
    void EnableSend(bool enabled) override;
    void SetNote(const std::string& note) override;
    void SetCallId(const std::string& callId) override;

    QComboBox* m_recipient = nullptr;
    QLineEdit* m_text = nullptr;
    QLineEdit* m_callId = nullptr;
    QLabel* m_callIdLabel = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_close = nullptr;
    CTestPageModel m_model;
};
