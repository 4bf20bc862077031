#pragma once

// The list of the assignment dialog as its key and mouse rules see it: the rows' selection
// and the three in-place controls (the text editor over a row's "Alternativ-Text", the
// recipient list under its "Empfänger", the small "v" button in that cell). The window
// implements it; tests use a fake.

#include <string>

class IAssignView {
public:
    virtual ~IAssignView() = default;

    // The first selected row in display order, -1 when none is selected.
    virtual int GetFirstSelectedRow() const = 0;
    // Selects and focuses row, or clears both. A change of selection comes back as
    // CAssignInput::RowChanged, as the list reports it.
    virtual void SetRowSelected(int row, bool selected) = 0;

    // Shows the editor over the row's "Alternativ-Text" cell with text, all of it selected,
    // and gives it the focus.
    virtual void ShowTextEditor(int row, const std::string& text) = 0;
    virtual std::string GetTextEditorText() const = 0;
    virtual void HideTextEditor() = 0;

    // Shows the recipient list below the row's "Empfänger" cell (eleven rows high) with
    // entry selected (-1: none) and gives it the focus.
    virtual void ShowRecipientList(int row, int entry) = 0;
    // The list's selected entry, -1 for none.
    virtual int GetRecipientListEntry() const = 0;
    virtual void HideRecipientList() = 0;

    // The "v" button at the right end of the row's "Empfänger" cell.
    virtual void ShowDropButton(int row) = 0;
    virtual void HideDropButton() = 0;
};
