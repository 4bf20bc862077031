#include "dialogs/preselectdlg.h"

#include <algorithm>
#include <cstdint>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSignalBlocker>

#include "config/settings.h"
#include "dialogs/alarmlistview.h"
#include "dialogs/controls.h"
#include "dialogs/preselecttablemodel.h"
#include "dialogs/waitcursor.h"
#include "lib/utils/utils.h"
#include "platform/qttext/qttext.h"
#include "platform/qttext/uitext.h"

namespace {

// Template 133: the client area in dialog units.
constexpr int kTemplateWidth = 426;
constexpr int kTemplateHeight = 353;
// The narrowest width at which the filters stand in the template's two columns, the filter
// group whole beside the margin.
constexpr int kTwoColumnsWidth = 424;
// Narrower, the class box and the switch move below the number field, into the column of
// the fields, and the group grows to hold them.
constexpr int kWrappedGroupWidth = 264;
constexpr int kWrappedGroupHeight = 76;
// The smallest size: the wrapped filters whole, the count line beside the buttons, and room
// for a few rows above them.
constexpr int kMinWidth = 300;
constexpr int kMinHeight = 180;
// The text column is never narrower than this, in dialog units; the list scrolls sideways
// when the window is narrower than the three columns.
constexpr int kMinTextWidth = 60;

// String table entry of the count line, " %ld von %ld Meldungen".
constexpr unsigned kTextCount = 112;

QList<QString> ClassNames(const CWinCCClassArray& classes) {
    QList<QString> names;
    for (int i = 0; i < classes.GetSize(); ++i) names << ToQString(classes[i].m_strName);
    return names;
}

// The wildcard rules of a filter field, as its tool tip and for screen readers.
void SetFilterHint(QLineEdit* field, const QString& hint) {
    field->setToolTip(hint);
    field->setAccessibleDescription(hint);
}

}  // namespace

CPreselectDlg::CPreselectDlg(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                             IPreselectFilterStore& filters, QWidget* parent)
    : QDialog(parent),
      m_model(classes, alarms, filters),
      m_units(font()),
      m_numberSamples(NumberTexts(alarms)),
      m_classNames(ClassNames(classes)) {
    setWindowTitle(UiText("Vorauswahl der Meldungen"));
    m_templateSize = m_units.Size(kTemplateWidth, kTemplateHeight);
    setMinimumSize(m_units.Size(kMinWidth, kMinHeight));
    resize(FitToScreen(this, m_templateSize));
    CreateControls();
}

CPreselectDlg::~CPreselectDlg() {
    // The view goes before the item model it shows, and the item model before the station
    // model it listens to.
    delete m_pList;
    // The item model has no parent, so this is what frees it. Qt would delete the list as a child
    // only in the base class destructor, after the member m_model is gone, hence the explicit
    // deletes while m_model still exists.
    delete m_pTableModel;
}

void CPreselectDlg::CreateControls() {
    // In the template's order, which is also the order of the Tab key.
    m_pList = new CAlarmListView(this);
    SetControlId(m_pList, kIdList);
    m_units.Place(m_pList, 4, 52, 416, 276);
    m_pTableModel = new CPreselectTableModel(m_model);
    m_pList->setModel(m_pTableModel);
    m_pList->installEventFilter(this);
    // Screen readers name the list after the dialog, whose caption says what it lists.
    m_pList->setAccessibleName(windowTitle());

    m_pFilterGroup = new QGroupBox(UiText("Filter"), this);
    m_units.Place(m_pFilterGroup, 4, 4, 416, 44);
    StyleTemplateGroupBox(m_pFilterGroup, m_units);

    // "Nummer:" is about as wide as the labels' column, so the two fields stand 4 units
    // further right than the labels' width alone would put them: every label keeps some
    // room before its field, and both fields still end at "Anwenden".
    auto* labelText = new QLabel(UiText("&Text:"), this);
    m_units.Place(labelText, 12, 14, 32, 8);
    m_pFilterText = new QLineEdit(this);
    SetControlId(m_pFilterText, kIdFilterText);
    m_units.Place(m_pFilterText, 48, 12, 168, 14);
    AcceptLatin1Only(m_pFilterText);
    labelText->setBuddy(m_pFilterText);
    // A filter without a wildcard must match the whole text, which an operator who types a
    // word does not expect; the field says how to find a word inside a text.
    SetFilterHint(m_pFilterText,
                  UiText("Platzhalter: * steht für beliebig viele Zeichen, ? für genau eines. "
                         "Ohne Platzhalter muss der ganze Text passen: \"Pumpe\" findet nur "
                         "den Text Pumpe, \"*Pumpe*\" jeden Text, der Pumpe enthält."));

    m_pApply = new QPushButton(UiText("&Anwenden"), this);
    SetControlId(m_pApply, kIdApply);
    m_units.Place(m_pApply, 216, 12, 44, 14);
    m_pApply->setDefault(true);

    m_pLabelClass = new QLabel(UiText("&Klasse:"), this);
    m_units.Place(m_pLabelClass, 268, 14, 28, 8);
    m_pFilterClass = new QComboBox(this);
    SetControlId(m_pFilterClass, kIdFilterClass);
    // The template's height of 312 units is that of the opened list; closed, the box is
    // as high as the edit fields beside it.
    m_units.Place(m_pFilterClass, 296, 12, 116, 14);
    m_pLabelClass->setBuddy(m_pFilterClass);

    m_pOnlySelected = new QCheckBox(UiText("Nur ausge&wählte Meldungen"), this);
    SetControlId(m_pOnlySelected, kIdOnlySelected);
    m_units.Place(m_pOnlySelected, 296, 32, 116, 10);

    auto* labelNumber = new QLabel(UiText("&Nummer:"), this);
    m_units.Place(labelNumber, 12, 30, 32, 8);
    m_pFilterNumber = new QLineEdit(this);
    SetControlId(m_pFilterNumber, kIdFilterNumber);
    m_units.Place(m_pFilterNumber, 48, 28, 168, 14);
    AcceptLatin1Only(m_pFilterNumber);
    labelNumber->setBuddy(m_pFilterNumber);
    SetFilterHint(m_pFilterNumber,
                  UiText("Platzhalter: * steht für beliebig viele Ziffern, ? für genau eine. "
                         "Ohne Platzhalter muss die ganze Nummer passen: \"1*\" findet 1, 10 "
                         "und 123."));

    m_pCheckAll = new QPushButton(UiText("alle"), this);
    SetControlId(m_pCheckAll, kIdCheckAll);
    m_units.Place(m_pCheckAll, 4, 332, 28, 14);
    m_pCheckNone = new QPushButton(UiText("keine"), this);
    SetControlId(m_pCheckNone, kIdCheckNone);
    m_units.Place(m_pCheckNone, 36, 332, 28, 14);
    m_pCount = new QLabel(QStringLiteral("Static"), this);
    SetControlId(m_pCount, kIdCount);
    m_units.Place(m_pCount, 72, 332, 160, 12);
    m_pOk = new QPushButton(UiText("OK"), this);
    SetControlId(m_pOk, kIdOk);
    m_units.Place(m_pOk, 312, 332, 50, 14);
    m_pCancel = new QPushButton(UiText("Abbrechen"), this);
    SetControlId(m_pCancel, kIdCancel);
    m_units.Place(m_pCancel, 368, 332, 50, 14);

    SetColumnWidths();
    SetTabOrder();
}

void CPreselectDlg::SetTabOrder() {
    SetTabOrderByPlace({m_pFilterText, m_pApply, m_pFilterClass, m_pFilterNumber, m_pOnlySelected,
                        m_pList, m_pCheckAll, m_pCheckNone, m_pOk, m_pCancel});
}

void CPreselectDlg::PlaceFilters(int width) {
    const bool wrapped = width < m_units.X(kTwoColumnsWidth);
    if (wrapped == m_bWrapped) return;
    m_bWrapped = wrapped;
    if (wrapped) {
        m_units.Place(m_pLabelClass, 12, 46, 32, 8);
        m_units.Place(m_pFilterClass, 48, 44, 168, 14);
        m_units.Place(m_pOnlySelected, 48, 62, 168, 10);
    } else {
        m_units.Place(m_pLabelClass, 268, 14, 28, 8);
        m_units.Place(m_pFilterClass, 296, 12, 116, 14);
        m_units.Place(m_pOnlySelected, 296, 32, 116, 10);
    }
    const int groupHeight = wrapped ? kWrappedGroupHeight : 44;
    const QRect list = m_pList->geometry();
    const int listTop = m_units.Y(4 + groupHeight + 4);
    m_pList->setGeometry(list.x(), listTop, list.width(), list.bottom() + 1 - listTop);
    m_units.Place(m_pFilterGroup, 4, 4, wrapped ? kWrappedGroupWidth : 416, groupHeight);
    SetTabOrder();
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. The flag keeps a second showing from adding the class entries and connecting the
// signals again.
void CPreselectDlg::showEvent(QShowEvent* event) {
    if (!m_bInitialised && !event->spontaneous()) {
        m_bInitialised = true;
        InitDialog();
    }
    QDialog::showEvent(event);
}

void CPreselectDlg::InitDialog() {
    {
        CWaitCursor wait;
        m_model.Open();
    }
    // The fields show the filters that were applied; setting them is no edit.
    {
        const QSignalBlocker blockNumber(m_pFilterNumber);
        const QSignalBlocker blockText(m_pFilterText);
        m_pFilterNumber->setText(ToQString(m_model.GetFilterNumber()));
        m_pFilterText->setText(ToQString(m_model.GetFilterText()));
    }
    for (const std::string& entry : m_model.GetClassEntries())
        m_pFilterClass->addItem(ToQString(entry));
    m_pFilterClass->setCurrentIndex(m_model.GetClassEntry());
    ShowCount();
    m_pList->ShowSortColumn(m_model.GetSortColumn());
    SetColumnWidths();
    UpdateApply();

    connect(m_pFilterText, &QLineEdit::textChanged, this, [this] {
        m_model.FilterEdited();
        UpdateApply();
    });
    connect(m_pFilterNumber, &QLineEdit::textChanged, this, [this] {
        m_model.FilterEdited();
        UpdateApply();
    });
    connect(m_pApply, &QPushButton::clicked, this, &CPreselectDlg::OnApply);
    connect(m_pFilterClass, &QComboBox::activated, this, &CPreselectDlg::OnClassChanged);
    connect(m_pOnlySelected, &QCheckBox::clicked, this, &CPreselectDlg::OnOnlySelected);
    connect(m_pCheckAll, &QPushButton::clicked, this, [this] { m_model.CheckAll(); });
    connect(m_pCheckNone, &QPushButton::clicked, this, [this] { m_model.CheckNone(); });
    connect(m_pList->header(), &QHeaderView::sectionClicked, this, &CPreselectDlg::OnSort);
    connect(m_pOk, &QPushButton::clicked, this, &CPreselectDlg::OnOk);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Every refill brings a new count line.
    connect(m_pTableModel, &QAbstractItemModel::modelReset, this, [this] { ShowCount(); });
    connect(m_pTableModel, &QAbstractItemModel::dataChanged, this, [this] { ShowCount(); });
}

void CPreselectDlg::OnApply() {
    CWaitCursor wait;
    // The number goes first and the text second; both are strings, so the compiler would not
    // notice a swap.
    m_model.Apply(ToLatin1(m_pFilterNumber->text()), ToLatin1(m_pFilterText->text()));
    UpdateApply();
}

void CPreselectDlg::OnClassChanged(int entry) {
    CWaitCursor wait;
    // The index of the box serves as the model's entry number, since InitDialog adds the items in
    // the order of GetClassEntries.
    m_model.SelectClass(entry);
}

void CPreselectDlg::OnOnlySelected(bool checked) {
    CWaitCursor wait;
    m_model.SetOnlySelected(checked);
}

void CPreselectDlg::OnSort(int column) {
    m_pTableModel->sort(column);
    m_pList->ShowSortColumn(m_model.GetSortColumn());
}

void CPreselectDlg::OnOk() {
    // Runs before accept, so the model has finished when the dialog ends. Cancel leads to reject
    // and skips this call.
    m_model.Ok();
    accept();
}

QString CPreselectDlg::CountLine() const {
    // The line of string 112 as the model made it; in another language its translation,
    // filled with the same two numbers.
    const QString format = ToQString(UtilsLoadText(kTextCount));
    const QString shown = UiText(UtilsLoadText(kTextCount));
    if (shown == format) return ToQString(m_model.GetCountText());
    // The two numbers in their order: the first "%ld" is the rows shown, the second the
    // records.
    QString line(shown);
    const qsizetype first = line.indexOf(QStringLiteral("%ld"));
    if (first >= 0) line.replace(first, 3, QStringLiteral("%1"));
    const qsizetype second = line.indexOf(QStringLiteral("%ld"));
    if (second >= 0) line.replace(second, 3, QStringLiteral("%2"));
    return line.arg(m_model.GetRowCount()).arg(m_model.GetAlarms().GetSize());
}

void CPreselectDlg::ShowCount() {
    // The string table's line counts the rows shown; the marks set are said after it, as
    // "keine" and "alle" change them without changing the rows.
    const QString line = CountLine() + UiText(", %1 ausgewählt").arg(m_model.GetCheckedCount());
    m_pCount->setText(line);
    // The line starts with a blank, which a screen reader would read out as one.
    m_pCount->setAccessibleName(line.trimmed());
}

void CPreselectDlg::UpdateApply() {
    m_pApply->setEnabled(m_model.IsApplyEnabled());
}

// Sees the list's events before the list does, as CreateControls installed this dialog as its
// filter.
bool CPreselectDlg::eventFilter(QObject* watched, QEvent* event) {
    // The space bar toggles the check box of the current row, whichever cell of the row
    // holds the focus.
    if (watched == m_pList && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = m_pList->currentIndex();
        // Only the plain space bar counts; with Ctrl or Shift the key goes on to the list.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier &&
            current.isValid()) {
            // The check state belongs to the first column alone, so the index is moved there from
            // whichever cell is current.
            const QModelIndex check = m_pTableModel->index(current.row(), 0);
            const bool checked = check.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            m_pTableModel->setData(check, checked ? Qt::Unchecked : Qt::Checked,
                                   Qt::CheckStateRole);
            // Consumed, since the view's own handling of the space bar could toggle the box back.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CPreselectDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The first size is the template's, where every control already stands in its place;
    // a remembered size is laid out like any other.
    if (!event->oldSize().isValid() && event->size() == m_templateSize) return;
    const int cx = event->size().width();
    const int cy = event->size().height();
    const int mx = m_units.MarginX();
    const int my = m_units.MarginY();

    PlaceFilters(cx);

    const QSize button = m_pCheckAll->size();
    const int buttonTop = cy - 2 * my - button.height();
    m_pCheckAll->move(mx, buttonTop);
    m_pCheckNone->setGeometry(m_pCheckAll->x() + button.width() + mx, buttonTop, button.width(),
                              button.height());

    const QSize ok = m_pOk->size();
    const QRect list = m_pList->geometry();
    m_pList->setGeometry(list.x(), list.y(), cx - mx - list.x(),
                         cy - ok.height() - 3 * my - list.y());
    m_pCancel->setGeometry(cx - mx - ok.width(), cy - 2 * my - ok.height(), ok.width(),
                           ok.height());
    m_pOk->move(m_pCancel->x() - mx - ok.width(), m_pCancel->y());
    // The count line keeps its template width, and gives way to OK in a narrow window.
    const int countLeft = m_pCheckNone->x() + button.width() + mx;
    m_pCount->setGeometry(countLeft, buttonTop,
                          std::min(m_units.X(160), m_pOk->x() - mx - countLeft), button.height());
    SetColumnWidths();
}

void CPreselectDlg::SetColumnWidths() {
    // Number and class are as wide as their heading and their widest entry in the font in
    // use; the text takes the rest.
    const int number = ColumnWidthFor(m_pList, CPreselectModel::kColNumber, m_numberSamples, true);
    const int cls = ColumnWidthFor(m_pList, CPreselectModel::kColClass, m_classNames);
    const int text = std::max(m_units.X(kMinTextWidth), ListColumnSpace(m_pList) - number - cls);
    m_pList->setColumnWidth(CPreselectModel::kColNumber, number);
    m_pList->setColumnWidth(CPreselectModel::kColText, text);
    m_pList->setColumnWidth(CPreselectModel::kColClass, cls);
}
