#pragma once

// The test page dialog as its model sees it: the recipient list, the page's text, the send
// button, a note that says what happened or why nothing can be sent, and the call id of the
// page sent last. The dialog implements it; tests use a fake.

#include <string>
#include <vector>

class ITestPageView {
public:
    virtual ~ITestPageView() = default;

    // Fills the recipient list; nothing is selected afterwards.
    virtual void SetRecipients(const std::vector<std::string>& names) = 0;
    // The selected entry, -1 for none; selecting one comes back as OnRecipientChanged only
    // when the operator does it.
    virtual int GetRecipient() const = 0;
    virtual void SetRecipient(int index) = 0;
    virtual std::string GetPageText() const = 0;
    virtual void SetPageText(const std::string& text) = 0;
    // The recipient list and the text together.
    virtual void EnableChoice(bool enabled) = 0;
    virtual void EnableSend(bool enabled) = 0;
    // One or two sentences for the operator; empty hides the note.
    virtual void SetNote(const std::string& note) = 0;
    // The call id of the page sent last, empty before one was sent.
    virtual void SetCallId(const std::string& callId) = 0;
};
