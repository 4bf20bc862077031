#pragma once

// "Vorauswahl der Meldungen": the modal dialog in which the operator chooses the messages
// that are forwarded. It shows the rows of CPreselectModel with a check box each, three
// filters and the switch for the selected messages only, and forwards its controls' events
// to the model. Every control carries its template id as its object name.

#include <QDialog>
#include <QList>
#include <QString>

#include "dialogs/dialogunits.h"
#include "station/preselectmodel.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CAlarmListView;
class CPreselectTableModel;

class CPreselectDlg : public QDialog {
    Q_OBJECT

public:
    // Copies alarms at once; alarms is written back only when the dialog ends with OK. The
    // filters are read from the store and every change is handed back to it from the first
    // showing on. All three must outlive the dialog.
    CPreselectDlg(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                  IPreselectFilterStore& filters, QWidget* parent = nullptr);
    ~CPreselectDlg() override;

    // The control ids of template 133, which the controls carry as their object names.
    static constexpr int kIdList = 1021;          // the list of messages
    static constexpr int kIdFilterText = 1032;    // edit, the text filter
    static constexpr int kIdApply = 1035;         // button, applies the filters
    static constexpr int kIdFilterClass = 1034;   // drop-down list, the class filter
    static constexpr int kIdOnlySelected = 1042;  // check box, only the selected messages
    static constexpr int kIdFilterNumber = 1038;  // edit, the number filter
    static constexpr int kIdCheckAll = 1028;      // button "alle"
    static constexpr int kIdCheckNone = 1030;     // button "keine"
    static constexpr int kIdCount = 1039;         // label, the count line
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void InitDialog();
    void OnApply();
    void OnClassChanged(int entry);
    void OnOnlySelected(bool checked);
    void OnSort(int column);
    void OnOk();
    void UpdateApply();
    QString CountLine() const;
    // Shows the count line, and gives screen readers its words.
    void ShowCount();
    void SetColumnWidths();
    // The filters in the template's two columns, or, narrower than that, wrapped into the
    // column of the fields; the list starts below the group either way.
    void PlaceFilters(int width);
    void SetTabOrder();

    CPreselectModel m_model;
    CDialogUnits m_units;
    QSize m_templateSize;
    CPreselectTableModel* m_pTableModel = nullptr;
    bool m_bInitialised = false;
    bool m_bWrapped = false;
    // The widest entries of the number and class columns, whose widths follow them.
    QList<QString> m_numberSamples;
    QList<QString> m_classNames;

    CAlarmListView* m_pList = nullptr;  // 1021
    QGroupBox* m_pFilterGroup = nullptr;
    QLabel* m_pLabelClass = nullptr;
    QLineEdit* m_pFilterText = nullptr;    // 1032
    QPushButton* m_pApply = nullptr;       // 1035
    QComboBox* m_pFilterClass = nullptr;   // 1034
    QCheckBox* m_pOnlySelected = nullptr;  // 1042
    QLineEdit* m_pFilterNumber = nullptr;  // 1038
    QPushButton* m_pCheckAll = nullptr;    // 1028
    QPushButton* m_pCheckNone = nullptr;   // 1030
    QLabel* m_pCount = nullptr;            // 1039
    QPushButton* m_pOk = nullptr;          // 1
    QPushButton* m_pCancel = nullptr;      // 2
};
