#include "dialogs/testpagedlg.h"

#include <algorithm>
#include <utility>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qttext/qttext.h"
#include "platform/qttext/uitext.h"

CTestPageDlg::CTestPageDlg(TestPageStation station, const std::string& host,
                           const std::string& time, TestPageSend send, QWidget* parent)
    : QDialog(parent), m_model(*this, std::move(station), host, time, std::move(send)) {
    setObjectName(QLatin1String(kName));
    setWindowTitle(UiText("Testruf senden"));
    setAccessibleName(windowTitle());

    m_recipient = new QComboBox(this);
    m_recipient->setObjectName(QLatin1String(kNameRecipient));
    m_recipient->setAccessibleName(UiText("Empfänger"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QLatin1String(kNameText));
    m_text->setAccessibleName(UiText("Text des Testrufs"));
    // The text goes to the pager in the program's Latin-1, as every page text.
    AcceptLatin1Only(m_text);
    m_callId = new QLineEdit(this);
    m_callId->setObjectName(QLatin1String(kNameCallId));
    m_callId->setAccessibleName(UiText("Ruf-ID des Testrufs"));
    m_callId->setReadOnly(true);
    m_note = new QLabel(this);
    m_note->setObjectName(QLatin1String(kNameNote));
    m_note->setWordWrap(true);
    m_note->setAccessibleName(UiText("Hinweis"));
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* recipientLabel = new QLabel(UiText("&Empfänger:"), this);
    recipientLabel->setBuddy(m_recipient);
    auto* textLabel = new QLabel(UiText("&Text:"), this);
    textLabel->setBuddy(m_text);
    m_callIdLabel = new QLabel(UiText("Ruf-&ID:"), this);
    m_callIdLabel->setBuddy(m_callId);

    auto* buttons = new QDialogButtonBox(this);
    m_send = buttons->addButton(UiText("&Senden"), QDialogButtonBox::ActionRole);
    m_send->setObjectName(QLatin1String(kNameSend));
    m_send->setDefault(true);
    m_close = buttons->addButton(UiText("S&chließen"), QDialogButtonBox::RejectRole);
    m_close->setObjectName(QLatin1String(kNameClose));
    m_close->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(recipientLabel, 0, 0);
    grid->addWidget(m_recipient, 0, 1);
    grid->addWidget(textLabel, 1, 0);
    grid->addWidget(m_text, 1, 1);
    grid->addWidget(m_callIdLabel, 2, 0);
    grid->addWidget(m_callId, 2, 1);
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_note);
    layout->addStretch(1);
    layout->addWidget(buttons);
    m_model.Open();
    // The prefilled text shows whole, from its start, up to the width of a wide line.
    const int textWidth = m_text->fontMetrics().horizontalAdvance(m_text->text()) +
                          m_text->fontMetrics().averageCharWidth() * 4;
    m_text->setMinimumWidth(std::min(textWidth, m_text->fontMetrics().averageCharWidth() * 80));
    m_text->setCursorPosition(0);
    connect(m_recipient, &QComboBox::activated, this, [this] { m_model.OnRecipientChanged(); });
    connect(m_text, &QLineEdit::textEdited, this, [this] { m_model.OnTextChanged(); });
    connect(m_send, &QPushButton::clicked, this, [this] { m_model.OnSend(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (m_recipient->isEnabled()) {
        m_recipient->setFocus();
    } else {
        m_close->setFocus();
    }
}

CTestPageDlg::~CTestPageDlg() = default;

void CTestPageDlg::SetRecipients(const std::vector<std::string>& names) {
    m_recipient->clear();
    for (const std::string& name : names) m_recipient->addItem(ToQString(name));
    m_recipient->setCurrentIndex(-1);
}

int CTestPageDlg::GetRecipient() const {
    return m_recipient->currentIndex();
}

void CTestPageDlg::SetRecipient(int index) {
    m_recipient->setCurrentIndex(index);
}

std::string CTestPageDlg::GetPageText() const {
    return ToLatin1(m_text->text());
}

void CTestPageDlg::SetPageText(const std::string& text) {
    m_text->setText(ToQString(text));
}

void CTestPageDlg::EnableChoice(bool enabled) {
    m_recipient->setEnabled(enabled);
    m_text->setEnabled(enabled);
}

void CTestPageDlg::EnableSend(bool enabled) {
    m_send->setEnabled(enabled);
}

void CTestPageDlg::SetNote(const std::string& note) {
    m_note->setText(UiText(note));
    m_note->setVisible(!note.empty());
}

void CTestPageDlg::SetCallId(const std::string& callId) {
    m_callId->setText(ToQString(callId));
    m_callId->setVisible(!callId.empty());
    m_callIdLabel->setVisible(!callId.empty());
}
