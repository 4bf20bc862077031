#pragma once

// "Empfänger und Text zuordnen": the modal dialog in which the operator gives each message
// selected for forwarding an alternative text and a recipient. The list CAssignTargetList
// shows the rows of CAssignModel; the text is edited in place in an edit field over the
// row's "Alternativ-Text", the recipient chosen from a list under its "Empfänger", opened by
// a small button in that cell. The key and mouse rules live in CAssignInput; this dialog is
// the view they work on. Every control carries its template id as its object name.

#include <QDialog>
#include <QList>
#include <QString>

#include "dialogs/assigntargetlist.h"
#include "dialogs/dialogunits.h"
#include "lib/utils/utils.h"
#include "station/assigninput.h"
#include "station/assignmodel.h"
#include "station/assignview.h"
#include "wincc/winccclass.h"

class QLabel;
class QListWidget;
class QLineEdit;
class QPushButton;
class CAssignTableModel;

class CAssignTargetsDlg : public QDialog, private IAssignView, private IAssignTargetListOwner {
    Q_OBJECT

public:
    // Copies alarms at once; alarms is written back only when the dialog ends with OK.
    // targets are the recipient names offered. The dialog needs no class names; classes is
    // taken for a call like that of the preselection. alarms and targets must outlive it.
    CAssignTargetsDlg(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                      const CStringArray& targets, QWidget* parent = nullptr);
    ~CAssignTargetsDlg() override;

    // The control ids of template 134, which the controls carry as their object names.
    static constexpr int kIdList = 1021;           // the list of messages
    static constexpr int kIdOk = 1040;             // button "OK"
    static constexpr int kIdCancel = 2;            // button "Abbrechen"
    static constexpr int kIdDropButton = 1014;     // in place: opens the recipient list
    static constexpr int kIdRecipientList = 1012;  // in place: the recipient list
    static constexpr int kIdTextEditor = 1036;     // in place: the alternative text's edit
    // The object name of the line left of the buttons.
    static constexpr const char* kNameHint = "hint";

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // IAssignTargetListOwner: what the list hands on.
    bool PreTranslateInput(EAssignInput input, int row, int column) override;
    void OnDropButton() override;
    bool IsRecipientListPart(const QObject* watched) const override;

    // IAssignView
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
    // Puts the drop button on the row of its record, where that row is now.
    void PlaceDropButton();

    CAssignModel m_model;
    CAssignInput m_input;
    CDialogUnits m_units;
    QSize m_templateSize;
    // The widest entries of the number and recipient columns, whose widths follow them.
    QList<QString> m_numberSamples;
    QList<QString> m_targetNames;
    // The record whose row shows the drop button; -1 while it is hidden.
    int m_nDropRecord = -1;
    bool m_bOpened = false;
    CAssignTableModel* m_pTableModel = nullptr;

    CAssignTargetList* m_pList = nullptr;  // m_List, 1021
    QPushButton* m_pBtnDrop = nullptr;     // m_btnDrop, 1014
    QListWidget* m_pLbTargets = nullptr;   // m_lbTargets, 1012
    QLineEdit* m_pEdSendText = nullptr;    // m_edSendText, 1036
    QPushButton* m_pOk = nullptr;          // 1040
    QPushButton* m_pCancel = nullptr;      // 2
    QLabel* m_pHint = nullptr;
};
