/*
 * Builds the page log window and joins its controls to the view model. Filter changes reach the
 * model through ApplyFilter and a chosen row through ShowStory; the model reports back through the
 * Begin, End, StoryChanged and ShowFailure methods, which pass the change to the table models or
 * the state line. One timer polls for new rows, a second delays the filter while its fields are
 * being edited. The controls must exist before the model is opened, and the model is closed before
 * they go.
 */
#include "app/pagelogwindow.h"

#include <algorithm>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "app/filedialog.h"
#include "app/pagelogtablemodel.h"
#include "platform/qttext/qttext.h"
#include "platform/qttext/uitext.h"
#include "station/pagelogcells.h"

namespace {

// The text of a control without its mnemonic, for its accessible name.
QString Plain(const QString& text) {
    QString plain = text;
    // Takes out each & that no other & follows, so "&&" leaves one &. With the cuts below, "&Von:"
    // becomes "Von" and "Als &CSV speichern..." becomes "Als CSV speichern".
    plain.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    if (plain.endsWith(QStringLiteral("..."))) plain.chop(3);
    if (plain.endsWith(QLatin1Char(':'))) plain.chop(1);
    return plain;
}

// Hands the control back, so that creating, naming and storing it fit one expression. The
// accessible text may carry a mnemonic, which Plain removes.
template <class T>
T* Named(T* control, const char* name, const QString& accessible) {
    control->setObjectName(QLatin1String(name));
    control->setAccessibleName(Plain(accessible));
    return control;
}

// The widths of the columns in characters of the font in use.
constexpr int kColumnChars[kPageLogColumns] = {19, 7, 22, 15, 32, 10, 12, 11, 20};

}  // namespace

// The model gets a reference to the source that m_source owns, so m_source has to stay declared
// before m_model: members are built in that order and destroyed in reverse. CreateControls runs
// before m_model.Open(), because the model's reports go on to m_listModel and m_state, which are
// null until then.
CPageLogWnd::CPageLogWnd(std::unique_ptr<IPageLogSource> source, IFsBackend& files,
                         CFileDialog& fileDialog, QWidget* parent)
    : QDialog(parent),
      m_source(std::move(source)),
      m_files(files),
      m_fileDialog(fileDialog),
      m_model(*this, *m_source) {
    setObjectName(QLatin1String(kName));
    setWindowTitle(UiText("Rufprotokoll"));
    setAccessibleName(windowTitle());
    // Qt::Window in place of the dialog type makes this an ordinary window that can be minimised
    // and maximised.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    CreateControls();

    // As large as the columns want with the font in use, within the screen.
    const QFontMetrics metrics(font());
    int columns = 0;
    for (int column = 0; column < kPageLogColumns; ++column) columns += m_list->columnWidth(column);
    QSize wanted(columns + metrics.averageCharWidth() * 8, metrics.height() * 40);
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        // An available area of 1920 by 1040 leaves at most 1888 by 976 for the window.
        const QSize room = screen->availableGeometry().size() - QSize(32, 64);
        wanted = wanted.boundedTo(room);
    }
    // The minimum is applied last, so on a very small screen the window may exceed the room above
    // rather than squeeze its controls.
    resize(wanted.expandedTo(minimumSizeHint()));

    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, [this] { m_model.Poll(); });
    // Each start() on a running timer begins the wait anew, so a burst of keystrokes ends in one
    // ApplyFilter, 300 ms after the last of them.
    m_typing.setSingleShot(true);
    m_typing.setInterval(kTypingMs);
    connect(&m_typing, &QTimer::timeout, this, &CPageLogWnd::ApplyFilter);
    m_model.Open();
    m_poll.start();
    ShowState();
}

CPageLogWnd::~CPageLogWnd() {
    // The worker ends before the controls it reports to.
    m_poll.stop();
    m_model.Close();
}

void CPageLogWnd::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QGridLayout;
    layout->addLayout(filters);

    const QDateTime now = QDateTime::currentDateTime();
    const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm");
    m_from = Named(new QCheckBox(UiText("&Von:"), this), kNameFrom, UiText("&Von:"));
    m_fromTime =
        Named(new QDateTimeEdit(now.addDays(-1), this), kNameFromTime, UiText("Von (Zeit)"));
    m_to = Named(new QCheckBox(UiText("&Bis:"), this), kNameTo, UiText("&Bis:"));
    m_toTime = Named(new QDateTimeEdit(now, this), kNameToTime, UiText("Bis (Zeit)"));
    // Both times start disabled to match their unticked boxes; the toggled handlers below keep
    // each pair in step.
    for (QDateTimeEdit* edit : {m_fromTime, m_toTime}) {
        edit->setDisplayFormat(timeFormat);
        edit->setCalendarPopup(true);
        edit->setEnabled(false);
    }
    auto* messageLabel = new QLabel(UiText("&Meldung oder Text:"), this);
    m_message = Named(new QLineEdit(this), kNameMessage, UiText("&Meldung oder Text:"));
    m_message->setClearButtonEnabled(true);
    m_message->setPlaceholderText(UiText("Nummer oder Teil des Textes"));
    // A label cannot take the focus itself; its mnemonic moves the focus to the buddy.
    messageLabel->setBuddy(m_message);
    m_faultsOnly = Named(new QCheckBox(UiText("Nur &Probleme"), this), kNameFaultsOnly,
                         UiText("Nur &Probleme"));
    m_faultsOnly->setToolTip(
        UiText("Nur Meldungen, die nicht weitergeleitet werden konnten, und Abweisungen"));
    filters->addWidget(m_from, 0, 0);
    filters->addWidget(m_fromTime, 0, 1);
    filters->addWidget(m_to, 0, 2);
    filters->addWidget(m_toTime, 0, 3);
    filters->addWidget(messageLabel, 1, 0);
    filters->addWidget(m_message, 1, 1, 1, 3);
    filters->addWidget(m_faultsOnly, 0, 4);
    filters->setColumnStretch(5, 1);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* listPane = new QWidget(splitter);
    auto* listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto* listLabel = new QLabel(UiText("&Einträge (neueste oben):"), listPane);
    m_list = Named(new QTableView(listPane), kNameList, UiText("Einträge"));
    listLabel->setBuddy(m_list);
    listLayout->addWidget(listLabel);
    listLayout->addWidget(m_list);
    auto* storyPane = new QWidget(splitter);
    auto* storyLayout = new QVBoxLayout(storyPane);
    storyLayout->setContentsMargins(0, 0, 0, 0);
    m_storyTitle = new QLabel(UiText("Ver&lauf der Meldung:"), storyPane);
    m_story = Named(new QTableView(storyPane), kNameStory, UiText("Verlauf der Meldung"));
    m_storyTitle->setBuddy(m_story);
    storyLayout->addWidget(m_storyTitle);
    storyLayout->addWidget(m_story);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    m_listModel = new CPageLogTableModel(m_model, this);
    // The story model keeps the address of the vector that Story() returns here, so the model must
    // go on using that same vector and change its contents in place.
    m_storyModel = new CPageLogTableModel(m_model.Story(), this);
    m_list->setModel(m_listModel);
    m_story->setModel(m_storyModel);
    for (QTableView* table : {m_list, m_story}) {
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        // Scrolling by item makes the scroll bar count rows. EndInsert relies on this when it adds
        // a number of rows to the bar's value.
        table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setWordWrap(false);
        // Tab leaves the table instead of stepping from cell to cell, which the tab order set
        // below needs to get past it.
        table->setTabKeyNavigation(false);
        table->verticalHeader()->hide();
        // One height for every row: a million rows are laid out without measuring each.
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
        table->horizontalHeader()->setStretchLastSection(true);
        // The table's model must be set by now, because the headings are read from it.
        SizeColumns(table);
    }
    connect(m_list, &QTableView::doubleClicked, this, &CPageLogWnd::ShowStory);

    auto* buttons = new QHBoxLayout;
    m_state = Named(new QLabel(this), kNameState, UiText("Zustand"));
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_showStory = Named(new QPushButton(UiText("Verlauf &zeigen"), this), kNameShowStory,
                        UiText("Verlauf &zeigen"));
    m_export = Named(new QPushButton(UiText("Als &CSV speichern..."), this), kNameExport,
                     UiText("Als &CSV speichern..."));
    m_close = Named(new QPushButton(UiText("&Schließen"), this), kNameClose, UiText("&Schließen"));
    // An auto-default button would click itself on Enter while it has the focus; here Enter is
    // left to keyPressEvent.
    for (QPushButton* button : {m_showStory, m_export, m_close}) button->setAutoDefault(false);
    buttons->addWidget(m_state, 1);
    buttons->addWidget(m_showStory);
    buttons->addWidget(m_export);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    connect(m_from, &QCheckBox::toggled, this, [this](bool on) {
        m_fromTime->setEnabled(on);
        ApplyFilter();
    });
    connect(m_to, &QCheckBox::toggled, this, [this](bool on) {
        m_toTime->setEnabled(on);
        ApplyFilter();
    });
    // Typing or stepping through a time sends many signals in a row, so these three restart the
    // timer instead of asking the model each time. The boxes and Enter apply the filter at once.
    connect(m_fromTime, &QDateTimeEdit::dateTimeChanged, this, [this] { m_typing.start(); });
    connect(m_toTime, &QDateTimeEdit::dateTimeChanged, this, [this] { m_typing.start(); });
    connect(m_message, &QLineEdit::textEdited, this, [this] { m_typing.start(); });
    connect(m_message, &QLineEdit::returnPressed, this, &CPageLogWnd::ApplyFilter);
    connect(m_faultsOnly, &QCheckBox::toggled, this, &CPageLogWnd::ApplyFilter);
    connect(m_showStory, &QPushButton::clicked, this, &CPageLogWnd::ShowStory);
    connect(m_export, &QPushButton::clicked, this, &CPageLogWnd::ExportCsv);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);

    // Tab goes through the filters, the list, the story and the buttons, as they stand.
    setTabOrder(m_from, m_fromTime);
    setTabOrder(m_fromTime, m_to);
    setTabOrder(m_to, m_toTime);
    // The faults box sits in the first row of the grid, right of the times, and so comes before
    // the message field in the second.
    setTabOrder(m_toTime, m_faultsOnly);
    setTabOrder(m_faultsOnly, m_message);
    setTabOrder(m_message, m_list);
    setTabOrder(m_list, m_story);
    setTabOrder(m_story, m_showStory);
    setTabOrder(m_showStory, m_export);
    setTabOrder(m_export, m_close);
    m_list->setFocus();
}

// Gives each column the widest of a base width, its heading and the program's own texts for it.
// With an average character of 7 pixels, a column of 22 characters begins at 154 pixels and grows
// if a heading or text needs more. It uses the font of the moment and is not run again by itself.
void CPageLogWnd::SizeColumns(QTableView* table) const {
    const QFontMetrics metrics(font());
    // The sample has the pattern that TimeText writes; if that format changes, the sample must
    // follow.
    const int time = metrics.horizontalAdvance(QStringLiteral("2027-01-04 03:12:05")) +
                     metrics.averageCharWidth() * 2;
    const QFontMetrics heading(table->horizontalHeader()->font());
    // Room for the warning icon that the table model puts before a fault's text, with a margin on
    // both sides. It is added for the texts of every column, whether or not the column can show
    // the icon.
    const int sign = table->style()->pixelMetric(QStyle::PM_SmallIconSize) +
                     table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) * 2;
    for (int column = 0; column < kPageLogColumns; ++column) {
        int width = column == 0 ? time : metrics.averageCharWidth() * kColumnChars[column];
        // The heading is read whole too.
        const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
        width = std::max(width, heading.horizontalAdvance(title) + metrics.averageCharWidth() * 3);
        // And so is each of the program's own texts a cell may hold, with the fault's sign
        // before it; the data after a text may still run beyond the edge.
        for (const std::string& text : PageLogCellTexts(static_cast<PageLogColumn>(column))) {
            width = std::max(width, metrics.horizontalAdvance(UiText(text)) + sign +
                                        metrics.averageCharWidth() * 3);
        }
        table->setColumnWidth(column, width);
    }
}

void CPageLogWnd::ApplyFilter() {
    // Ends a wait still running, so that a filter applied at once by Enter or a box is not applied
    // again when the timer runs out.
    m_typing.stop();
    PageLogFilter filter;
    // An unticked box leaves its bound at the default of PageLogFilter, whatever time the disabled
    // field shows.
    if (m_from->isChecked()) filter.fromAt = m_fromTime->dateTime().toMSecsSinceEpoch();
    // "Bis" takes in the whole minute it names.
    if (m_to->isChecked()) filter.toAt = m_toTime->dateTime().toMSecsSinceEpoch() + 59999;
    filter.messageOrText = ToLatin1(m_message->text());
    filter.faultsOnly = m_faultsOnly->isChecked();
    // Saves a query whose answer is already on show. While nothing is loaded yet, even an equal
    // filter is handed on.
    if (filter == m_model.Filter() && m_model.IsLoaded()) return;
    m_model.SetFilter(filter);
    ShowState();
}

void CPageLogWnd::ShowStory() {
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid()) return;
    // A row of the list has the same index in the model, as the table model maps them one to one.
    // Nothing is drawn here: the lower table and its title follow when the model calls
    // StoryChanged.
    m_model.AskStory(static_cast<size_t>(current.row()));
}

void CPageLogWnd::ExportCsv() {
    FileDialogRequest request;
    request.objectName = QLatin1String(kNameExportDialog);
    request.caption = UiText("Rufprotokoll als CSV speichern");
    request.nameFilters = {UiText("CSV-Dateien (*.csv)"), UiText("Alle Dateien (*)")};
    request.defaultSuffix = QStringLiteral("csv");
    const std::optional<QString> path = m_fileDialog.GetSaveFileName(this, request);
    // No path means that the dialog was cancelled, which is not an error and leaves the state line
    // as it is.
    if (!path) return;
    // The path is handed on as Latin-1, which has no place for a Greek letter, for example.
    // Testing it before the conversion keeps the export from going to a file of another name.
    if (!IsLatin1(*path)) {
        QMessageBox::warning(this, windowTitle(),
                             UiText("Der Pfad enthält Zeichen, die Morlec nicht schreiben kann."));
        return;
    }
    PageLogCsvOptions options;
    // The separator a spreadsheet of the window's language expects: a German one reads ','
    // as the decimal comma.
    const bool english = UiText("Zeit") != QStringLiteral("Zeit");
    // The texts in the code are German, so a UiText that turns "Zeit" into another word is taken
    // as the sign of an English window.
    options.separator = english ? ',' : ';';
    // These two callbacks give the file the wording and the time format of the table, as Latin-1
    // bytes.
    options.translate = [](const std::string& text) { return ToLatin1(UiText(text)); };
    options.formatTime = [](int64_t at) { return ToLatin1(CPageLogTableModel::TimeText(at)); };
    std::string why;
    if (!m_model.ExportCsv(m_files, ToLatin1(*path), options, why)) {
        // Path and reason go in as one argument, so a "%1" inside a file name is not taken for a
        // place to fill.
        QMessageBox::warning(this, windowTitle(),
                             UiText("Die Datei lässt sich nicht schreiben:\n%1")
                                 .arg(*path + QStringLiteral(": ") + ToQString(why)));
        return;
    }
    // Stands until the next ShowState, for instance when new rows come in.
    m_state->setText(UiText("%1 Zeilen gespeichert").arg(m_model.RowCount()));
}

void CPageLogWnd::ShowState() {
    // The order decides what is said: a failure hides the loading text, and loading hides the
    // counts.
    if (!m_failure.isEmpty()) {
        m_state->setText(UiText("Das Rufprotokoll lässt sich nicht lesen") + QStringLiteral(": ") +
                         m_failure);
    } else if (!m_model.IsLoaded()) {
        m_state->setText(UiText("Wird gelesen..."));
    } else if (m_model.CanShowMore()) {
        m_state->setText(UiText("%1 Zeilen, weitere beim Blättern").arg(m_model.RowCount()));
    } else {
        m_state->setText(UiText("%1 Zeilen").arg(m_model.RowCount()));
    }
    // Depends on the rows alone, not on the text chosen above: rows already on show can be saved
    // even after a failure.
    m_export->setEnabled(m_model.RowCount() > 0);
}

// ---- IPageLogWindowView ----------------------------------------------------------------------

void CPageLogWnd::Post(std::function<void()> call) {
    // Queued to this window: a call still on its way when the window goes is dropped.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void CPageLogWnd::BeginReset() {
    m_listModel->BeginReset();
}

void CPageLogWnd::EndReset() {
    m_listModel->EndReset();
    // Comes after the reset has ended, so that the line and the export button go by the new number
    // of rows.
    ShowState();
}

void CPageLogWnd::BeginInsert(size_t first, size_t count) {
    // Rows on top push the rows below down: unless the operator looks at the top, the list
    // moves with them, so the rows looked at stay in place.
    m_bKeepPlace = first == 0 && m_list->verticalScrollBar()->value() > 0;
    // Rows that do not go in at the top leave those above them where they are, so they count as 0.
    m_insertedOnTop = first == 0 ? static_cast<int>(count) : 0;
    m_listModel->BeginInsert(first, count);
}

void CPageLogWnd::EndInsert() {
    m_listModel->EndInsert();
    if (m_bKeepPlace) {
        QScrollBar* bar = m_list->verticalScrollBar();
        // With the bar at 40 and 3 new rows on top it moves to 43, and the same row stays
        // uppermost. This has to follow the end of the insertion, because the list does not know
        // the new rows before.
        bar->setValue(bar->value() + m_insertedOnTop);
    }
    m_bKeepPlace = false;
    ShowState();
}

void CPageLogWnd::StoryChanged() {
    // One story replaces another as a whole, so the table is reset rather than told of single
    // rows.
    m_storyModel->BeginReset();
    m_storyModel->EndReset();
    const std::vector<PageLogEntry>& story = m_model.Story();
    // Without rows there is no first entry to name, and the title keeps its last text.
    if (story.empty()) return;
    const PageLogEntry& first = story.front();
    // The new text keeps the mnemonic, so the label still leads to the story table. The time is
    // that of the oldest entry, which stands in front.
    m_storyTitle->setText(UiText("Ver&lauf der Meldung %1 ab %2:")
                              .arg(first.messageNumber)
                              .arg(CPageLogTableModel::TimeText(first.at)));
}

void CPageLogWnd::ShowFailure(const std::string& text) {
    // Kept rather than only shown, since ShowState runs after each change of the list and would
    // otherwise write over it. An empty text gives the line back to the loading text and the
    // counts.
    m_failure = ToQString(text);
    ShowState();
}

void CPageLogWnd::keyPressEvent(QKeyEvent* event) {
    // Enter in the list shows the story of its row, elsewhere it applies the filter now;
    // Escape closes the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_list->hasFocus()) {
            ShowStory();
        } else {
            ApplyFilter();
        }
        // Enter ends here: passed on, it would let QDialog look for a default button to click.
        return;
    }
    QDialog::keyPressEvent(event);
}
