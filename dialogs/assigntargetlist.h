#pragma once

// The list of the assignment dialog, control 1021: a report list of the rows of the
// dialog's model that sees every key and mouse event of itself, its heading and its
// in-place controls before they are dispatched, and hands them to its dialog's key rules.

#include <QPoint>
#include <QRect>

#include "dialogs/alarmlistview.h"
#include "station/assigninput.h"

class QAbstractButton;

// What the list hands on to the dialog it belongs to; the dialog implements it, so the list
// knows nothing else of the dialog.
class IAssignTargetListOwner {
public:
    // Applies the key and mouse rules to an event of the list or one of its in-place
    // controls; true when the event is consumed. row and column name the cell under a
    // pressed mouse button (-1: none).
    virtual bool PreTranslateInput(EAssignInput input, int row, int column) = 0;
    // The command of the drop button 1014.
    virtual void OnDropButton() = 0;
    // Whether watched is the recipient list or a part of it.
    virtual bool IsRecipientListPart(const QObject* watched) const = 0;

protected:
    ~IAssignTargetListOwner() = default;
};

class CAssignTargetList : public CAlarmListView {
    Q_OBJECT

public:
    explicit CAssignTargetList(QWidget* parent = nullptr);

    // Set at the dialog's start; the list forwards nothing before.
    void SetDialog(IAssignTargetListOwner* dialog) { m_pDlg = dialog; }
    // Sees the events of an in-place control before it does.
    void Watch(QWidget* child);
    // The drop button's command goes to the dialog's rule for it.
    void HandleDropButton(QAbstractButton* button);

    // The cell under a point given in screen coordinates; row and column are -1 when the
    // point lies on no cell.
    void CellAt(const QPoint& global, int& row, int& column) const;
    // The rectangle of a cell in the coordinates of the list's rows (its viewport), where
    // the in-place controls live.
    QRect CellRect(int row, int column) const;
    // Lays out the rows now that a change has left for later, so that CellRect gives the
    // place where a row is drawn.
    void LayOutRows() { executeDelayedItemsLayout(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IAssignTargetListOwner* m_pDlg = nullptr;
    // A button press that a rule consumed; its release is kept from the control, which never
    // saw the press.
    QObject* m_pSwallowRelease = nullptr;
};
