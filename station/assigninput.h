#pragma once

// The in-place editing of the assignment dialog's list: which key or click opens, takes over
// or cancels the text editor and the recipient list. The window forwards every key and mouse
// event of the list and its in-place controls to Handle before it dispatches them, and a
// change of the rows' selection to RowChanged.

#include "station/assignmodel.h"
#include "station/assignview.h"

enum class EAssignInput {
    kEnter,                   // key Enter pressed
    kF2,                      // key F2 pressed
    kTab,                     // key Tab pressed
    kEscape,                  // key Escape pressed
    kAltDown,                 // Alt with the Down arrow pressed
    kMouseDown,               // left button pressed anywhere in the list or its children
    kDoubleClick,             // left button pressed the second time of a double click
    kMouseUpOnRecipientList,  // left button released on the recipient list
};

class CAssignInput {
public:
    // Neither is owned; both must outlive this object.
    CAssignInput(CAssignModel& model, IAssignView& view);

    // Applies the first rule that fits the event and returns true when the event is
    // consumed (the window must not process it further). For kMouseDown and kDoubleClick,
    // row and column name the list cell under the point (-1 when the point is on no cell).
    // A double click on the selected row opens its recipient list on the "Empfänger" cell
    // and its text editor on any other cell; while an editor is open it goes on to it.
    bool Handle(EAssignInput input, int row = -1, int column = -1);

    // The dialog is shown: the first row, if any, is selected, so that F2 and Enter edit it.
    void Open();

    // Opens the text editor on the first selected row; if the recipient list is open it is
    // only closed. On an open editor it reloads the stored text.
    void StartTextEdit();
    // Stores the editor's text in the first selected row. With goOn the row is deselected
    // and the next one, if any, is selected and edited; after the last row none is selected.
    void TakeOverText(bool goOn);
    // Closes the editor; the record keeps its text.
    void CancelTextEdit();
    // Closes the recipient list when open, else opens it on the first selected row.
    void OpenOrCloseRecipientList();
    // Closes the recipient list; its selected entry becomes the first selected row's
    // recipient (the empty entry clears it).
    void TakeOverRecipient();
    // The list's selection changed at row: the editor is cancelled, the button follows the
    // row (hidden when no row is selected), the recipient list closes.
    void RowChanged(int row);
    // OK: gives the working copy back, with a text still open in the editor taken over.
    void Ok();

private:
    void CloseRecipientList();

    CAssignModel& m_model;
    IAssignView& m_view;
};
