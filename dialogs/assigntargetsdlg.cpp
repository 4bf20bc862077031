#include "dialogs/assigntargetsdlg.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>

#include "dialogs/assigntablemodel.h"
#include "dialogs/assigntargetlist.h"
#include "dialogs/controls.h"
#include "platform/qttext/qttext.h"
#include "platform/qttext/uitext.h"

namespace {

// Template 134: the client area in dialog units.
constexpr int kTemplateWidth = 504;
constexpr int kTemplateHeight = 353;

// The two text columns share what the number and recipient columns leave, each never
// narrower than this, in dialog units; the list scrolls sideways in a narrower window.
constexpr int kMinTextWidth = 60;

// The recipient list is as high as eleven rows of the list.
constexpr int kRecipientListRows = 11;

// The smallest size: the buttons and a few rows.
constexpr int kMinWidth = 240;
constexpr int kMinHeight = 120;

}  // namespace

CAssignTargetsDlg::CAssignTargetsDlg(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                                     const CStringArray& targets, QWidget* parent)
    : QDialog(parent),
      m_model(alarms, targets),
      m_input(m_model, *this),
      m_units(font()),
      m_numberSamples(NumberTexts(alarms)) {
    for (const std::string& target : targets) m_targetNames << ToQString(target);
    (void)classes;
    setWindowTitle(UiText("Empfänger und Text zuordnen"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_templateSize = m_units.Size(kTemplateWidth, kTemplateHeight);
    setMinimumSize(m_units.Size(kMinWidth, kMinHeight));
    resize(FitToScreen(this, m_templateSize));
    CreateControls();
}

CAssignTargetsDlg::~CAssignTargetsDlg() {
    // The list and its in-place controls go before the item model they show, and the item
    // model before the station model it listens to.
    delete m_pList;
    delete m_pTableModel;
}

void CAssignTargetsDlg::CreateControls() {
    m_pList = new CAssignTargetList(this);
    SetControlId(m_pList, kIdList);
    m_units.Place(m_pList, 4, 4, 492, 324);
    m_pTableModel = new CAssignTableModel(m_model);
    m_pList->setModel(m_pTableModel);
    // Screen readers name the list after the dialog, whose caption says what it is for.
    m_pList->setAccessibleName(windowTitle());
    // The rows open sorted by their number, and the heading says so.
    m_pList->ShowSortColumn(m_model.GetSortColumn());

    m_pOk = new QPushButton(UiText("OK"), this);
    SetControlId(m_pOk, kIdOk);
    m_units.Place(m_pOk, 392, 332, 50, 14);
    m_pCancel = new QPushButton(UiText("Abbrechen"), this);
    SetControlId(m_pCancel, kIdCancel);
    m_units.Place(m_pCancel, 448, 332, 50, 14);
    // The line left of the buttons says how a cell is edited, or why the list is empty.
    m_pHint = new QLabel(UiText(m_model.GetHint()), this);
    m_pHint->setObjectName(QLatin1String(kNameHint));
    m_pHint->setWordWrap(true);
    m_units.Place(m_pHint, 4, 332, 384, 14);

    // Initialisation: the list knows its dialog, the columns share its width, the in-place
    // controls wait hidden.
    m_pList->SetDialog(this);
    SetColumnWidths();
    CreateInPlaceControls();

    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CAssignTargetsDlg::OnSelectionChanged);
    // A row whose texts changed is a changed row too.
    connect(m_pTableModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft) { m_input.RowChanged(topLeft.row()); });
    connect(m_pList->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_pTableModel->sort(column);
        m_pList->ShowSortColumn(m_model.GetSortColumn());
    });
    // The drop button stays on its row when the rows move under it: a sort, a new column
    // width, a scroll, a new size of the list.
    connect(m_pTableModel, &QAbstractItemModel::layoutChanged, this,
            &CAssignTargetsDlg::PlaceDropButton);
    connect(m_pList->header(), &QHeaderView::sectionResized, this,
            &CAssignTargetsDlg::PlaceDropButton);
    connect(m_pList->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CAssignTargetsDlg::PlaceDropButton);
    connect(m_pList->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &CAssignTargetsDlg::PlaceDropButton);
    connect(m_pOk, &QPushButton::clicked, this, &CAssignTargetsDlg::OnOk);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CAssignTargetsDlg::CreateInPlaceControls() {
    // Children of the list's rows, so that they are placed in the rows' coordinates and
    // clipped by the list; none of them is a stop of the Tab key.
    QWidget* rows = m_pList->viewport();

    m_pBtnDrop = new QPushButton(QStringLiteral("v"), rows);
    SetControlId(m_pBtnDrop, kIdDropButton);
    m_pBtnDrop->setFocusPolicy(Qt::NoFocus);
    m_pBtnDrop->setAccessibleName(UiText("Empfängerliste"));
    m_pBtnDrop->setToolTip(UiText("Empfängerliste öffnen (Alt+Unten)"));
    m_pBtnDrop->setAutoDefault(false);
    m_pBtnDrop->hide();
    m_pList->Watch(m_pBtnDrop);
    m_pList->HandleDropButton(m_pBtnDrop);

    m_pLbTargets = new QListWidget(rows);
    SetControlId(m_pLbTargets, kIdRecipientList);
    m_pLbTargets->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pLbTargets->setFocusPolicy(Qt::ClickFocus);
    // The entries come sorted from the model, the empty one first.
    for (const std::string& entry : m_model.GetRecipientEntries())
        m_pLbTargets->addItem(ToQString(entry));
    m_pLbTargets->hide();
    // The in-place controls are named after the column they edit.
    m_pLbTargets->setAccessibleName(
        m_pTableModel->headerData(CAssignModel::kColTarget, Qt::Horizontal).toString());
    m_pList->Watch(m_pLbTargets);

    m_pEdSendText = new QLineEdit(rows);
    SetControlId(m_pEdSendText, kIdTextEditor);
    m_pEdSendText->setFrame(false);
    m_pEdSendText->setFocusPolicy(Qt::ClickFocus);
    // An alternative text of any length is edited whole.
    m_pEdSendText->setMaxLength(std::numeric_limits<int>::max());
    AcceptLatin1Only(m_pEdSendText);
    m_pEdSendText->hide();
    m_pEdSendText->setAccessibleName(
        m_pTableModel->headerData(CAssignModel::kColSendText, Qt::Horizontal).toString());
    m_pList->Watch(m_pEdSendText);
}

bool CAssignTargetsDlg::PreTranslateInput(EAssignInput input, int row, int column) {
    return m_input.Handle(input, row, column);
}

void CAssignTargetsDlg::OnDropButton() {
    m_input.OpenOrCloseRecipientList();
}

bool CAssignTargetsDlg::IsRecipientListPart(const QObject* watched) const {
    return watched == m_pLbTargets || watched == m_pLbTargets->viewport();
}

void CAssignTargetsDlg::OnSelectionChanged() {
    // The row named by the change is the one that has the focus, as the list reports the
    // focused row last; without one, the first selected row.
    int row = m_pList->currentIndex().isValid() ? m_pList->currentIndex().row() : -1;
    if (row < 0) row = GetFirstSelectedRow();
    m_input.RowChanged(row);
}

void CAssignTargetsDlg::OnOk() {
    // A text still open in the editor is kept, as the operator who typed it expects.
    m_input.Ok();
    accept();
}

int CAssignTargetsDlg::GetFirstSelectedRow() const {
    int first = -1;
    for (const QItemSelectionRange& range : m_pList->selectionModel()->selection()) {
        if (first < 0 || range.top() < first) first = range.top();
    }
    return first;
}

void CAssignTargetsDlg::SetRowSelected(int row, bool selected) {
    QItemSelectionModel* selection = m_pList->selectionModel();
    const QModelIndex index = m_pTableModel->index(row, 0);
    if (selected) {
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The row goes on into view, so that the editor opened on it can be seen.
        m_pList->scrollTo(index);
        return;
    }
    selection->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (m_pList->currentIndex().row() == row)
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void CAssignTargetsDlg::ShowTextEditor(int row, const std::string& text) {
    m_pEdSendText->setGeometry(m_pList->CellRect(row, CAssignModel::kColSendText));
    m_pEdSendText->setEnabled(true);
    m_pEdSendText->setText(ToQString(text));
    m_pEdSendText->show();
    m_pEdSendText->raise();
    m_pEdSendText->setFocus();
    // All of the text selected, the caret at its start, so the beginning stays in view.
    const int length = static_cast<int>(m_pEdSendText->text().size());
    m_pEdSendText->setSelection(length, -length);
}

std::string CAssignTargetsDlg::GetTextEditorText() const {
    return ToLatin1(m_pEdSendText->text());
}

void CAssignTargetsDlg::HideTextEditor() {
    HideInPlace(m_pEdSendText);
}

void CAssignTargetsDlg::ShowRecipientList(int row, int entry) {
    const QRect cell = m_pList->CellRect(row, CAssignModel::kColTarget);
    m_pLbTargets->setGeometry(cell.x(), cell.y() + cell.height(), cell.width(),
                              kRecipientListRows * cell.height());
    m_pLbTargets->clearSelection();
    if (entry >= 0) {
        m_pLbTargets->setCurrentRow(entry, QItemSelectionModel::ClearAndSelect);
        m_pLbTargets->scrollToItem(m_pLbTargets->item(entry));
    }
    m_pLbTargets->show();
    m_pLbTargets->raise();
    m_pLbTargets->setFocus();
}

int CAssignTargetsDlg::GetRecipientListEntry() const {
    const QList<QListWidgetItem*> selected = m_pLbTargets->selectedItems();
    return selected.isEmpty() ? -1 : m_pLbTargets->row(selected.first());
}

void CAssignTargetsDlg::HideRecipientList() {
    HideInPlace(m_pLbTargets);
}

void CAssignTargetsDlg::ShowDropButton(int row) {
    m_nDropRecord = m_model.GetRecord(row);
    PlaceDropButton();
}

void CAssignTargetsDlg::HideDropButton() {
    m_nDropRecord = -1;
    m_pBtnDrop->hide();
}

void CAssignTargetsDlg::PlaceDropButton() {
    if (m_nDropRecord < 0) return;
    const int row = m_model.GetRowOfRecord(m_nDropRecord);
    if (row < 0) {
        m_pBtnDrop->hide();
        return;
    }
    // The list may not have laid out its rows yet after a change; it does so now, so that
    // the cell is where it is drawn.
    m_pList->LayOutRows();
    const QRect cell = m_pList->CellRect(row, CAssignModel::kColTarget);
    const int side = cell.height();
    m_pBtnDrop->setGeometry(cell.x() + cell.width() - side, cell.y(), side, side);
    m_pBtnDrop->show();
    m_pBtnDrop->raise();
}

void CAssignTargetsDlg::HideInPlace(QWidget* control) {
    if (control->isHidden()) return;
    // Hiding the focused control would hand the focus on to the next control of the dialog.
    if (control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()))
        m_pList->setFocus();
    control->hide();
}

void CAssignTargetsDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The first size is the template's, where every control already stands in its place;
    // a remembered size is laid out like any other.
    if (!event->oldSize().isValid() && event->size() == m_templateSize) return;
    const int cx = event->size().width();
    const int cy = event->size().height();
    const int mx = m_units.MarginX();
    const int my = m_units.MarginY();

    const QSize ok = m_pOk->size();
    const QRect list = m_pList->geometry();
    m_pList->setGeometry(list.x(), list.y(), cx - mx - list.x(),
                         cy - ok.height() - 3 * my - list.y());
    m_pCancel->setGeometry(cx - mx - ok.width(), cy - 2 * my - ok.height(), ok.width(),
                           ok.height());
    m_pOk->move(m_pCancel->x() - mx - ok.width(), m_pCancel->y());
    m_pHint->setGeometry(m_pHint->x(), m_pOk->y(), std::max(0, m_pOk->x() - mx - m_pHint->x()),
                         ok.height());
    SetColumnWidths();
    PlaceDropButton();
}

void CAssignTargetsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_bOpened || event->spontaneous()) return;
    m_bOpened = true;
    m_input.Open();
}

void CAssignTargetsDlg::SetColumnWidths() {
    // Number and recipient are as wide as their heading and their widest entry in the font
    // in use, the recipient with room for the drop button at the cell's end; the two texts
    // share the rest.
    const int number = ColumnWidthFor(m_pList, CAssignModel::kColNumber, m_numberSamples);
    // The button is as wide as a row is high.
    const int rowHeight = m_pTableModel->rowCount() > 0 ? m_pList->sizeHintForRow(0)
                                                        : m_pList->fontMetrics().height();
    const int target = ColumnWidthFor(m_pList, CAssignModel::kColTarget, m_targetNames) + rowHeight;
    const int textWidth =
        std::max(m_units.X(kMinTextWidth), (ListColumnSpace(m_pList) - number - target) / 2);
    m_pList->setColumnWidth(CAssignModel::kColNumber, number);
    m_pList->setColumnWidth(CAssignModel::kColText, textWidth);
    m_pList->setColumnWidth(CAssignModel::kColSendText, textWidth);
    m_pList->setColumnWidth(CAssignModel::kColTarget, target);
}
