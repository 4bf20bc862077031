/*
 * Decides what a key or mouse input does in the assignment list and carries it out on the model
 * and the view. Handle picks the first fitting rule from the model's editing state; true means the
 * input is used up, false lets it go on to the list. The model holds the state and the view shows
 * it, so the helpers change both together. They work on the view's first selected row and, apart
 * from cancelling and closing, do nothing without one.
 */
#include "station/assigninput.h"

#include <optional>
#include <string>

CAssignInput::CAssignInput(CAssignModel& model, IAssignView& view) : m_model(model), m_view(view) {}

bool CAssignInput::Handle(EAssignInput input, int row, int column) {
    const bool editing = m_model.IsEditingText();
    const bool listOpen = m_model.IsRecipientListOpen();
    // The rules are tried in this order; the first that fits decides.
    if (input == EAssignInput::kEnter && listOpen) {
        TakeOverRecipient();
        return true;
    }
    if (input == EAssignInput::kF2 && !listOpen) {
        StartTextEdit();
        return true;
    }
    if ((input == EAssignInput::kMouseDown || input == EAssignInput::kEnter) && editing) {
        TakeOverText(false);
        return true;
    }
    if (input == EAssignInput::kTab && editing) {
        TakeOverText(true);
        return true;
    }
    if (input == EAssignInput::kEscape && editing) {
        CancelTextEdit();
        return true;
    }
    if (input == EAssignInput::kAltDown) {
        OpenOrCloseRecipientList();
        return false;
    }
    if (input == EAssignInput::kMouseUpOnRecipientList) {
        TakeOverRecipient();
        return false;
    }
    if (input == EAssignInput::kMouseDown) {
        // Only a click on the selected row's editable cells opens an editor; a click
        // elsewhere goes on to the list, which selects the row under it.
        const int selected = m_view.GetFirstSelectedRow();
        if (listOpen || selected < 0 || row != selected) return false;
        if (column == CAssignModel::kColSendText) {
            StartTextEdit();
            return true;
        }
        if (column == CAssignModel::kColTarget) {
            OpenOrCloseRecipientList();
            return true;
        }
        return false;
    }
    // Reached only with the list closed and no text being edited, since the earlier Enter rules
    // have returned in those cases.
    if (input == EAssignInput::kEnter) {
        StartTextEdit();
        return true;
    }
    if (input == EAssignInput::kDoubleClick) {
        // The first click of the pair has opened an editor already, or selected the row.
        if (editing || listOpen || row < 0 || row != m_view.GetFirstSelectedRow()) return false;
        if (column == CAssignModel::kColTarget) {
            OpenOrCloseRecipientList();
        } else {
            StartTextEdit();
        }
        return true;
    }
    return false;
}

void CAssignInput::Open() {
    if (m_model.GetRowCount() > 0 && m_view.GetFirstSelectedRow() < 0)
        m_view.SetRowSelected(0, true);
}

void CAssignInput::StartTextEdit() {
    const int row = m_view.GetFirstSelectedRow();
    if (row < 0) return;
    // With the list open, this call only closes it; starting the text editor takes another input.
    if (m_model.IsRecipientListOpen()) {
        CloseRecipientList();
        return;
    }
    m_view.ShowTextEditor(row, m_model.BeginEditText(row));
}

void CAssignInput::TakeOverText(bool goOn) {
    const int row = m_view.GetFirstSelectedRow();
    if (row < 0) return;
    if (m_model.IsRecipientListOpen()) CloseRecipientList();
    m_model.CommitText(m_view.GetTextEditorText());
    m_view.HideTextEditor();
    if (!goOn) return;
    // The old row must be deselected first: StartTextEdit takes the first selected row and would
    // otherwise open the same row again. After the last row nothing is selected and no editor
    // opens.
    m_view.SetRowSelected(row, false);
    if (row + 1 < m_model.GetRowCount()) {
        m_view.SetRowSelected(row + 1, true);
        StartTextEdit();
    }
}

void CAssignInput::CancelTextEdit() {
    m_model.CancelEdit();
    m_view.HideTextEditor();
}

void CAssignInput::OpenOrCloseRecipientList() {
    const int row = m_view.GetFirstSelectedRow();
    if (row < 0) return;
    if (m_model.IsRecipientListOpen()) {
        CloseRecipientList();
        return;
    }
    m_view.ShowRecipientList(row, m_model.OpenRecipientList(row));
}

void CAssignInput::TakeOverRecipient() {
    // The entry is read before the list is hidden. A negative entry means none is chosen, and the
    // recipient then stays as it is.
    const int entry = m_view.GetRecipientListEntry();
    CloseRecipientList();
    const int row = m_view.GetFirstSelectedRow();
    if (row >= 0 && entry >= 0) m_model.SetRecipient(row, entry);
}

void CAssignInput::RowChanged(int row) {
    // Text still in the editor is dropped here, not taken over, when the row changes.
    CancelTextEdit();
    if (m_view.GetFirstSelectedRow() >= 0) {
        m_view.ShowDropButton(row);
    } else {
        m_view.HideDropButton();
    }
    CloseRecipientList();
}

void CAssignInput::Ok() {
    // Stays empty when no text is being edited, so the model can tell that from an editor whose
    // text was cleared.
    std::optional<std::string> pending;
    if (m_model.IsEditingText()) pending = m_view.GetTextEditorText();
    m_model.Ok(pending);
}

void CAssignInput::CloseRecipientList() {
    m_model.CloseRecipientList();
    m_view.HideRecipientList();
}
