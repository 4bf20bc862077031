#pragma once

// "Empfänger und Text zuordnen": the modal dialog in which the operator gives each message
// selected for forwarding an alternative text and a recipient. The list CAssignTargetList
// shows the rows of CAssignModel; the text is edited in place in an edit field over the
// row's "Alternativ-Text", the recipient chosen from a list under its "Empfänger", opened by
// a small button in that cell. The key and mouse rules live in CAssignInput; this dialog is
// the view they work on. Every control carries its template id as its object name.

#include <QDialog>

#include "dialogs/dialogunits.h"
#include "lib/utils/utils.h"
#include "station/assigninput.h"
#include "station/assignmodel.h"
#include "station/assignview.h"
#include "wincc/winccclass.h"

class QListWidget;
class QLineEdit;
class QPushButton;
class CAssignTableModel;
class CAssignTargetList;

class CAssignTargetsDlg : public QDialog, private IAssignView {
    Q_OBJECT

public:
    // Copies alarms at once; alarms is written back only when the dialog ends with OK.
    // targets are the recipient names offered. The dialog needs no class names; classes is
    // taken for a call like that of the preselection. alarms and targets must outlive it.
    CAssignTargetsDlg(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                      const CStringArray& targets, QWidget* parent = nullptr);
    ~CAssignTargetsDlg() override;

    // For the list: applies the key and mouse rules to an event of the list or one of its
    // in-place controls; true when the event is consumed. row and column name the cell
    // under a pressed mouse button (-1: none).
    bool PreTranslateInput(EAssignInput input, int row = -1, int column = -1);
    // For the list: the command of the button 1014.
    void OnDropButton();
    // For the list: whether watched is the recipient list or a part of it.
    bool IsRecipientListPart(const QObject* watched) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int GetFirstSelectedRow() const override;
    void SetRowSelected(int row, bool selected) override;
    void ShowTextEditor(int row, const std::string& text) override;
    std::string GetTextEditorText() const override;
    void HideTextEditor() override;
    void ShowRecipientList(int row, int entry) override;
    int GetRecipientListEntry() const override;
    void HideRecipientList() override;
    void ShowDropButton(int row) override;
    void HideDropButton() override;

    void CreateControls();
    void CreateInPlaceControls();
    void OnSelectionChanged();
    void OnOk();
    void SetColumnWidths();
    // Hides an in-place control; the list takes back the focus it had.
    void HideInPlace(QWidget* control);

    CAssignModel m_model;
    CAssignInput m_input;
    CDialogUnits m_units;
    CAssignTableModel* m_pTableModel = nullptr;

    CAssignTargetList* m_pList = nullptr;  // m_List, 1021
    QPushButton* m_pBtnDrop = nullptr;     // m_btnDrop, 1014
    QListWidget* m_pLbTargets = nullptr;   // m_lbTargets, 1012
    QLineEdit* m_pEdSendText = nullptr;    // m_edSendText, 1036
    QPushButton* m_pOk = nullptr;          // 1040
    QPushButton* m_pCancel = nullptr;      // 2
};
