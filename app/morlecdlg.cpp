#include "app/morlecdlg.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QSysInfo>
#include <QSystemTrayIcon>

#include "app/filefilter.h"
#include "app/listnotecombo.h"
#include "dialogs/accessibility.h"
#include "app/pagelogwindow.h"
#include "dialogs/assigntargetsdlg.h"
#include "dialogs/controls.h"
#include "dialogs/dialogunits.h"
#include "dialogs/preselectdlg.h"
#include "dialogs/testpagedlg.h"
#include "lib/utils/utils.h"
#include "platform/qttext/altkeys.h"
#include "platform/qttext/qttext.h"
#include "platform/qttext/uitext.h"

// The resources of a static library are registered by name, outside every namespace.
static void InitMorlecResources() {
    Q_INIT_RESOURCE(morlec);
}

namespace {

// String table entries of the window's commands.
constexpr unsigned kTextAbout = 101;
constexpr unsigned kTextEnd = 103;

// The template's size in dialog units.
constexpr int kTemplateWidth = 332;
constexpr int kTemplateHeight = 401;
// Combo boxes are as high as the edits and buttons beside them; the template's height of a
// combo box is that of its open list.
constexpr int kComboHeight = 14;
// One list item is one character high: eight vertical dialog units.
constexpr int kItemHeight = 8;

// Shown instead of taking a chosen project file whose path Latin-1 cannot hold (UTF-8).
constexpr const char* kPathNotLatin1 =
    "Der Pfad\n%1\nenthält Zeichen, die Morlec nicht speichern kann. Bitte wählen Sie eine "
    "Projektdatei, deren Pfad nur westeuropäische Zeichen enthält.";

// The names under which the windows' sizes and places are kept.
constexpr const char* kWindowPreselect = "Preselect";
constexpr const char* kWindowAssign = "Assign";
constexpr const char* kWindowMain = "Main";

// Said once in a run when the close button hides the window.
constexpr const char* kHiddenNote =
    "Morlec läuft im Hintergrund weiter und leitet die Meldungen weiter. Ein Klick auf dieses "
    "Symbol zeigt das Fenster wieder.";

enum class Kind {
    kGroupBox,
    kLabel,
    kEdit,
    kReadOnlyEdit,
    kButton,
    kCheckBox,
    kPicture,
    kEditCombo,
    kListCombo
};

struct TemplateControl {
    int id;  // 0 for the labels and group boxes that the program never addresses
    Kind kind;
    const char* text;  // UTF-8
    int x, y, width, height;
    int buddy = 0;  // for labels: the control that their mnemonic moves the focus to
};

// Template 102 in its order. The Tab key goes through it as the controls stand.
const TemplateControl kTemplate[] = {
    {kIdcConnection, Kind::kGroupBox, "Anbindung", 8, 4, 316, 84},
    {0, Kind::kLabel, "Projekt:", 16, 18, 26, 8, kIdcProject},
    {kIdcProject, Kind::kReadOnlyEdit, "", 48, 16, 252, 14},
    {kIdcChooseProject, Kind::kButton, "...", 300, 16, 16, 14},
    {0, Kind::kLabel, "Status:", 16, 39, 24, 8, kIdcStatus},
    {kIdcStatus, Kind::kReadOnlyEdit, "", 48, 36, 252, 14},
    {kIdcLamp, Kind::kPicture, "", 300, 36, 15, 14},
    {0, Kind::kGroupBox, "Meldungszuordnung", 8, 92, 316, 32},
    {kIdcSendAllMessages, Kind::kCheckBox, "&Alle Meldungen weiterleiten", 16, 105, 156, 10},
    {kIdcPreselect, Kind::kButton, "&Vorauswahl festlegen...", 188, 105, 128, 14},
    {0, Kind::kGroupBox, "Empfängetzuordnung", 8, 129, 316, 44},
    {0, Kind::kLabel, "&Standardempfänger:", 16, 140, 136, 8, kIdcDefaultTarget},
    {kIdcDefaultTarget, Kind::kEditCombo, "", 16, 153, 144, 100},
    {kIdcAssign, Kind::kButton, "&Empfängerzuordnung einrichten...", 188, 153, 128, 14},
    {0, Kind::kGroupBox, "Weiterleitung", 8, 177, 316, 80},
    {0, Kind::kLabel, "Weitergabe von &Quittierungen:", 16, 194, 132, 8, kIdcHandleSigning},
    {kIdcHandleSigning, Kind::kListCombo, "", 148, 193, 168, 100},
    {0, Kind::kLabel, "Weitergabe von &Gehend Ereignissen:", 16, 210, 132, 8, kIdcHandleGoing},
    {kIdcHandleGoing, Kind::kListCombo, "", 148, 209, 168, 100},
    {kIdcSignTavrixToCC, Kind::kCheckBox, "Quittierung von &Tavrix an WinCC zurückmelden", 16, 230,
     256, 10},
    {kIdcUseMessagePriority, Kind::kCheckBox, "Meldungsp&rioritäten verwenden", 16, 241, 252, 10},
    {0, Kind::kGroupBox, "Text voranstellen", 8, 262, 316, 64},
    {0, Kind::kLabel, "&Kommend:", 16, 274, 40, 8, kIdcTxtComming},
    {kIdcTxtComming, Kind::kEdit, "", 56, 273, 260, 14},
    {0, Kind::kLabel, "Q&uittiert:", 16, 290, 40, 8, kIdcTxtSigned},
    {kIdcTxtSigned, Kind::kEdit, "", 56, 289, 260, 14},
    {0, Kind::kLabel, "Ge&hend:", 16, 306, 40, 8, kIdcTxtGoing},
    {kIdcTxtGoing, Kind::kEdit, "", 56, 305, 260, 14},
    {0, Kind::kGroupBox, "Optionen", 8, 329, 316, 64},
    {0, Kind::kLabel, "Beim Sch&ließen des Fensters:", 16, 358, 108, 8, kIdcOnCloseAction},
    {kIdcOnCloseAction, Kind::kListCombo, "", 124, 356, 192, 120},
    {kIdcDiagnose, Kind::kCheckBox, "&Diagnose", 16, 372, 108, 10},
    {kIdcImport, Kind::kButton, "&Meldungsliste aktualisieren...", 48, 56, 108, 14},
    {0, Kind::kLabel, "Te&xt aus Textblöcke(n):", 160, 58, 88, 8, kIdcTextBlock},
    {kIdcTextBlock, Kind::kEditCombo, "", 248, 56, 68, 100},
    {kIdcDiagnosticsWindow, Kind::kButton, "Diagnose&fenster öffnen...", 124, 372, 192, 14},
    {kIdcTerminateOnShutdown, Kind::kCheckBox, "Mit &WinCC auch Morlec beenden", 16, 340, 148, 10},
    {kIdcExitTavrixOnClose, Kind::kCheckBox, "Mit Morlec auch Tavrix &beenden", 168, 340, 148, 10},
    {0, Kind::kLabel, "Em&pfänger aus Textblock:", 160, 74, 88, 8, kIdcTargetBlock},
    {kIdcTargetBlock, Kind::kListCombo, "", 248, 72, 68, 100},
    // The runtime names its project with a path of its own form, which the file dialog cannot
    // choose: this button takes it over as the runtime names it.
    {kIdcTakeOverProject, Kind::kButton, "Runtime-Pro&jekt übernehmen", 48, 72, 108, 14},
};

// The controls disabled by the template.
constexpr int kDisabledAtStart[] = {kIdcPreselect, kIdcImport};

QStringList Numbered(const QString& first) {
    QStringList items{first};
    for (int n = 1; n <= 10; ++n) items << QString::number(n);
    return items;
}

// The template's items of a combo box.
QStringList TemplateItems(int id) {
    switch (id) {
        case kIdcHandleSigning:
            return {QStringLiteral("nein"), QStringLiteral("als Meldung"),
                    QStringLiteral("als Quittung"), QStringLiteral("als Abbruch")};
        case kIdcHandleGoing:
            return {QStringLiteral("nein"), QStringLiteral("als Meldung"),
                    QStringLiteral("als Gehend Ereignis")};
        case kIdcOnCloseAction:
            return {QStringLiteral("Fenster verstecken"), QStringLiteral("Fenster minimieren"),
                    QStringLiteral("Programm beenden")};
        case kIdcTextBlock:
            return Numbered(QStringLiteral("<automatisch>"));
        case kIdcTargetBlock:
            return Numbered(QStringLiteral("<keiner>"));
        default:
            return {};
    }
}

// A group box's caption shows data at run time; its ampersands are characters, no mnemonics.
QString EscapeMnemonics(QString text) {
    return text.replace(u'&', QStringLiteral("&&"));
}

QString UnescapeMnemonics(QString text) {
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Makes each control within a group box's frame a child of the box, where it keeps its place
// on the page, so that screen readers name the group with its controls. A label that a wide
// font has pushed across the frame stays on the page, where the box would cut it off.
void PutIntoGroups(const std::vector<QGroupBox*>& groups, const QList<QWidget*>& controls) {
    for (QWidget* control : controls) {
        if (qobject_cast<QGroupBox*>(control)) continue;
        for (QGroupBox* group : groups) {
            if (!group->geometry().contains(control->geometry())) continue;
            const QPoint place = control->pos() - group->pos();
            control->setParent(group);
            control->move(place);
            break;
        }
    }
}

QString LampResource(int bitmap) {
    return QStringLiteral(":/morlec/lamp%1.png").arg(bitmap);
}

// Marks a control whose value is not stored, note saying so, or takes the mark away (an empty
// note): a warm background behind its value, the note as its tooltip and in its accessible
// description, and in an edit or a check box a warning sign, so that the mark does not rest on
// colour alone.
void MarkControl(QWidget* control, const QString& note) {
    if (!control) return;
    const bool marked = !note.isEmpty();
    if (control->property("unstored").toBool() == marked && control->toolTip() == note) return;
    control->setProperty("unstored", marked);
    control->setToolTip(note);
    control->setAccessibleDescription(note);
    // The control's own colours come back with the mark's end (a read-only edit has some).
    constexpr const char* kPlain = "plainPalette";
    if (marked) {
        if (!control->property(kPlain).isValid())
            control->setProperty(kPlain, QVariant::fromValue(control->palette()));
        QPalette palette = control->property(kPlain).value<QPalette>();
        const QColor warm(0xFF, 0xD8, 0xD0);
        palette.setColor(QPalette::Base, warm);
        palette.setColor(QPalette::Button, warm);
        palette.setColor(QPalette::Window, warm);
        control->setPalette(palette);
        control->setAutoFillBackground(true);
    } else if (control->property(kPlain).isValid()) {
        control->setPalette(control->property(kPlain).value<QPalette>());
        control->setAutoFillBackground(false);
    }
    const QIcon warning = control->style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // A check box shows the sign between its box and its text.
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        box->setIcon(marked ? warning : QIcon());
        return;
    }
    auto* combo = qobject_cast<QComboBox*>(control);
    QLineEdit* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(control);
    if (!edit) return;
    QAction* sign = edit->findChild<QAction*>(QStringLiteral("unstoredSign"));
    if (marked && !sign) {
        sign = edit->addAction(warning, QLineEdit::TrailingPosition);
        sign->setObjectName(QStringLiteral("unstoredSign"));
    }
    if (sign) {
        sign->setToolTip(note);
        sign->setVisible(marked);
    }
}

}  // namespace

CMorlecDlg::CMorlecDlg(const StationContext& context, bool debug, QWidget* parent)
    : QDialog(parent) {
    InitMorlecResources();
    // Title bar, window menu, minimise and close button; no maximise button, and with the
    // fixed size below no frame to drag.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Morlec"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/morlec/icon128.png"));
    icon.addFile(QStringLiteral(":/morlec/icon128-48.png"));
    setWindowIcon(icon);

    // Every window of the program opens from this one, the selection dialogs included.
    IgnoreAltTypingInFields();
    CreateControls();
    CreateCommands();
    CreateTrayIcon();
    // Shift+F10 opens the window's menu wherever the focus is, as the menu key does.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    menuKey->setContext(Qt::WindowShortcut);
    connect(menuKey, &QShortcut::activated, this, [this] {
        QWidget* focus = focusWidget();
        const QPoint at =
            focus ? focus->mapToGlobal(QPoint(0, focus->height())) : mapToGlobal(QPoint(0, 0));
        m_commands.popup(at);
    });

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_station->OnTimer(); });

    m_station = std::make_unique<CMorlecStation>(*this, context, debug);
    // The diagnostics window of the info component opens where it was left as well.
    m_places = std::make_unique<CWindowPlaces>(*m_station);
    InfoSetWindowKeeper(m_places.get());
}

CMorlecDlg::~CMorlecDlg() {
    if (InfoWindowKeeper() == m_places.get()) InfoSetWindowKeeper(nullptr);
    m_timer.stop();
    // The page log window reads the station's store: it goes first.
    delete m_pageLog;
    m_station.reset();
}

void CMorlecDlg::CreateControls() {
    InstallAccessibleInterfaces();
    const CDialogUnits units(font());
    // The controls stand on a page of the template's size. Where a large font makes it
    // taller or wider than the screen, the window shrinks to the screen and the page
    // scrolls, so that the title bar and every control stay within reach.
    const QSize page = units.Size(kTemplateWidth, kTemplateHeight);
    auto* area = new QScrollArea(this);
    area->setObjectName(QLatin1String(kNamePage));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
    // The page is no stop of the Tab key: the key goes from control to control, and the
    // area still scrolls the focused one into view.
    area->setFocusPolicy(Qt::NoFocus);
    m_page = new QWidget;
    m_page->setFixedSize(page);
    area->setWidget(m_page);
    QSize window = FitToScreen(this, page);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (window.height() < page.height()) window.rwidth() += bar;
    if (window.width() < page.width()) window.rheight() += bar;
    window = FitToScreen(this, window.boundedTo(page + QSize(bar, bar)));
    setFixedSize(window);
    area->setGeometry(0, 0, window.width(), window.height());

    QList<QWidget*> stops;
    std::vector<std::pair<QLabel*, int>> buddies;
    std::vector<QGroupBox*> groups;
    for (const TemplateControl& entry : kTemplate) {
        const QString text = UiText(entry.text);
        QRect rect = units.ToPixels(entry.x, entry.y, entry.width, entry.height);
        QWidget* control = nullptr;
        switch (entry.kind) {
            case Kind::kGroupBox: {
                auto* group = new QGroupBox(text, m_page);
                groups.push_back(group);
                control = group;
                break;
            }
            case Kind::kLabel: {
                auto* label = new QLabel(text, m_page);
                buddies.emplace_back(label, entry.buddy);
                control = label;
                break;
            }
            case Kind::kEdit:
            case Kind::kReadOnlyEdit: {
                auto* edit = new QLineEdit(m_page);
                if (entry.kind == Kind::kReadOnlyEdit) {
                    edit->setReadOnly(true);
                    // A read-only field is shown on the window's background, as the
                    // platform's dialogs show text that cannot be changed.
                    QPalette palette = edit->palette();
                    palette.setBrush(QPalette::Base, palette.brush(QPalette::Window));
                    edit->setPalette(palette);
                } else {
                    // What the operator types is stored as Latin-1, so the field takes no
                    // character that the setting could not hold.
                    AcceptLatin1Only(edit);
                }
                control = edit;
                break;
            }
            case Kind::kButton: {
                auto* button = new QPushButton(text, m_page);
                // Enter never presses a button: only a click, the space bar or a mnemonic do.
                button->setAutoDefault(false);
                control = button;
                break;
            }
            case Kind::kCheckBox:
                control = new QCheckBox(text, m_page);
                break;
            case Kind::kPicture: {
                auto* picture = new QLabel(m_page);
                picture->setAlignment(Qt::AlignCenter);
                control = picture;
                break;
            }
            case Kind::kEditCombo:
            case Kind::kListCombo: {
                // The recipients' list says why it is empty, as its server may be away.
                auto* combo = entry.id == kIdcDefaultTarget ? new CListNoteCombo(m_page)
                                                            : new QComboBox(m_page);
                if (entry.kind == Kind::kEditCombo) {
                    combo->setEditable(true);
                    // Typed text stays as typed: no completion, no items added by Enter.
                    combo->setCompleter(nullptr);
                    combo->setInsertPolicy(QComboBox::NoInsert);
                    AcceptLatin1Only(combo);
                }
                // Each item keeps its own text as its data: the settings store that text,
                // whatever language the box shows.
                for (const QString& item : TemplateItems(entry.id))
                    combo->addItem(UiText(item.toUtf8().constData()), item);
                combo->setCurrentIndex(-1);
                combo->setMaxVisibleItems(std::max(1, (entry.height - kComboHeight) / kItemHeight));
                const QRect closed = units.ToPixels(entry.x, entry.y, entry.width, kComboHeight);
                rect = QRect(
                    closed.topLeft(),
                    QSize(closed.width(), std::max(closed.height(), combo->sizeHint().height())));
                control = combo;
                break;
            }
        }
        control->setGeometry(rect);
        if (entry.id != 0) {
            control->setObjectName(QString::number(entry.id));
            m_controls[entry.id] = control;
            Forward(control, entry.id);
        }
        stops << control;
    }
    for (const auto& [label, buddy] : buddies) {
        QWidget* field = Control(buddy);
        if (!field) continue;
        label->setBuddy(field);
        // Screen readers name a field by its label, without the mnemonic's mark; the edit of
        // a combo box that can be typed into, which has the focus in its box, is named so too.
        const QString name = label->text().remove(QRegularExpression(QStringLiteral("&(?!&)")));
        field->setAccessibleName(name);
        if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
            combo->lineEdit()->setAccessibleName(name);
        // A label beside its field stands on the middle of the field's line, where the
        // field's text stands, and keeps its distance from the field. A text wider than its
        // place in the template, as fonts other than the template's make it, reaches to the
        // left rather than under the field.
        const QRect own = label->geometry();
        const QRect other = field->geometry();
        if (other.top() < own.bottom() && own.top() < other.bottom() && other.x() > own.x()) {
            const int right = std::min(own.right(), other.x() - units.X(2));
            const int left = std::min(own.x(), right + 1 - label->sizeHint().width());
            label->setGeometry(left, other.y(), right - left + 1, other.height());
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    for (QGroupBox* group : groups) StyleTemplateGroupBox(group, units);
    PutIntoGroups(groups, stops);
    SetTabOrderByPlace(stops);
    for (int id : kDisabledAtStart) Control(id)->setEnabled(false);

    Control(kIdcChooseProject)->setToolTip(UiText("Projektdatei wählen"));
    Control(kIdcChooseProject)->setAccessibleName(UiText("Projektdatei wählen"));
    Control(kIdcLamp)->setAccessibleName(UiText("Statuslampe"));
    Control(kIdcTakeOverProject)
        ->setToolTip(UiText("Das Projekt übernehmen, das die WinCC-Runtime gerade ausführt"));
    // The first focus is on the first control that takes input, not on the read-only path.
    Control(kIdcChooseProject)->setFocus();
    ShowLamp(kBmpLampDisconnected);
}

void CMorlecDlg::Forward(QWidget* control, int id) {
    // Only the operator's own changes are events: the signals used here are not emitted when
    // the station sets a control.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this, [this, id] { m_station->OnClicked(id); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        connect(edit, &QLineEdit::textEdited, this, [this, id] { m_station->OnTextChanged(id); });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, &QComboBox::activated, this,
                [this, id] { m_station->OnSelectionChanged(id); });
        if (QLineEdit* edit = combo->lineEdit()) {
            connect(edit, &QLineEdit::textEdited, this,
                    [this, id] { m_station->OnTextChanged(id); });
        }
    }
}

void CMorlecDlg::CreateCommands() {
    QAction* pageLog = m_commands.addAction(UiText("&Rufprotokoll..."));
    pageLog->setObjectName(QLatin1String(kNameCommandPageLog));
    connect(pageLog, &QAction::triggered, this, &CMorlecDlg::OpenPageLog);
    QAction* about = m_commands.addAction(UiText(UtilsLoadText(kTextAbout)));
    about->setObjectName(QLatin1String(kNameCommandAbout));
    connect(about, &QAction::triggered, this, [this] { m_station->OnSysCommand(kSysCmdAbout); });
    // The tick shows whether the station's start at login is on; it is asked each time the
    // menu opens, as the desktop's own settings may change the entry meanwhile.
    QAction* login = m_commands.addAction(UiText("&Beim Anmelden starten"));
    login->setObjectName(QLatin1String(kNameCommandStartAtLogin));
    login->setCheckable(true);
    connect(&m_commands, &QMenu::aboutToShow, login,
            [this, login] { login->setChecked(m_station->IsStartAtLoginOn()); });
    connect(login, &QAction::triggered, this, [this, login](bool on) {
        const StartAtLoginResult result = m_station->SwitchStartAtLogin(on);
        const std::string& error = result.error;
        if (!result.switched) {
            QMessageBox::warning(this, windowTitle(),
                                 UiText("Der Start beim Anmelden lässt sich nicht "
                                        "einrichten:\n%1")
                                     .arg(ToQString(error)));
        }
        login->setChecked(result.on);
    });
    QAction* testPage = m_commands.addAction(UiText("&Testruf senden..."));
    testPage->setObjectName(QLatin1String(kNameCommandTestPage));
    connect(testPage, &QAction::triggered, this, &CMorlecDlg::RunTestPage);
    QAction* end = m_commands.addAction(UiText(UtilsLoadText(kTextEnd)));
    end->setObjectName(QLatin1String(kNameCommandEnd));
    connect(end, &QAction::triggered, this, [this] { m_station->OnSysCommand(kSysCmdEnd); });
    m_commands.setObjectName(QLatin1String(kNameCommands));
}

void CMorlecDlg::RunTestPage() {
    // The page names the computer and the moment as the operator reads them.
    const std::string host = ToLatin1(QSysInfo::machineHostName());
    const std::string time =
        ToLatin1(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    CTestPageDlg dialog(
        m_station->TestPageState(), host, time,
        [this](const std::string& recipient, const std::string& text) {
            return m_station->SendTestPage(recipient, text);
        },
        this);
    dialog.exec();
}

void CMorlecDlg::CreateTrayIcon() {
    // The tray's menu brings the window back first, for tray hosts where a click opens
    // the menu; the window's commands follow.
    QAction* show = m_trayMenu.addAction(UiText("Morlec &anzeigen"));
    show->setObjectName(QLatin1String(kNameCommandShow));
    connect(show, &QAction::triggered, this, &CMorlecDlg::ShowFromOtherStart);
    m_trayMenu.setDefaultAction(show);
    m_trayMenu.addSeparator();
    m_trayMenu.addActions(m_commands.actions());
    m_trayMenu.setObjectName(QLatin1String(kNameTrayMenu));
    // Where the desktop has a tray, the window's commands are offered there too, and the
    // icon brings back a window that the close button hid. Without one no icon is made:
    // on a desktop without a tray host, the icon's attempts to find one only cost time.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setContextMenu(&m_trayMenu);
    m_tray->setToolTip(windowTitle());
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    ShowFromOtherStart();
            });
    m_tray->show();
}

QWidget* CMorlecDlg::Control(int id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// ---- Opening, loop and end ---------------------------------------------------------------

void CMorlecDlg::Open() {
    m_station->Open();
}

void CMorlecDlg::RunLoop() {
    if (m_bEnded) return;
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
}

void CMorlecDlg::EndProgram() {
    KeepPlace();
    m_bEnded = true;
    if (m_loop) m_loop->exit(0);
    emit programEnded();
}

void CMorlecDlg::ShowFromOtherStart() {
    if (!isVisible()) show();
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void CMorlecDlg::setVisible(bool visible) {
    // A window that nobody placed yet opens where it was left, on a screen there is now;
    // the first time it is centred on the screen with room for the window manager's title
    // bar above it, so that the title bar stays on the screen even when the window is as
    // high as the screen allows. Hidden, it keeps its place.
    if (visible && !isVisible() && !testAttribute(Qt::WA_Moved)) {
        if (m_places)
            m_places->Restore(*this, kWindowMain);
        else
            move(PlaceOnScreen(this));
    }
    if (!visible) KeepPlace();
    QDialog::setVisible(visible);
}

void CMorlecDlg::KeepPlace() {
    if (m_places && isVisible() && !isMinimized()) m_places->Keep(*this, kWindowMain);
}

void CMorlecDlg::closeEvent(QCloseEvent* event) {
    // The window never closes by itself: the station decides by "OnCloseAction".
    event->ignore();
    m_station->OnSysCommand(kSysCmdClose);
}

void CMorlecDlg::contextMenuEvent(QContextMenuEvent* event) {
    m_commands.popup(event->globalPos());
    event->accept();
}

void CMorlecDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Neither confirms nor cancels anything: the window has no OK or Cancel.
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

// ---- IStationView ------------------------------------------------------------------------

void CMorlecDlg::SetText(int id, const std::string& text) {
    QWidget* control = Control(id);
    const QString value = ToQString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        const QSignalBlocker block(edit);
        // The status line shows the program's texts, the other edits data.
        edit->setText(id == kIdcStatus ? UiText(text) : value);
        // A long text is shown from its beginning.
        edit->setCursorPosition(0);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        const QSignalBlocker block(combo);
        // A text the template offers is shown as the box shows that item.
        const int item = combo->findData(value);
        if (combo->isEditable()) {
            combo->setEditText(item >= 0 ? combo->itemText(item) : value);
            combo->lineEdit()->setCursorPosition(0);
        } else {
            combo->setCurrentIndex(item >= 0 ? item : combo->findText(value, Qt::MatchExactly));
        }
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        // The connection line is the runtime's version, then the station's state by name.
        group->setProperty("source", value);
        QString shown = value;
        const qsizetype state = shown.lastIndexOf(QStringLiteral(" : "));
        if (state >= 0) shown = shown.left(state + 3) + UiText(ToLatin1(shown.mid(state + 3)));
        group->setTitle(EscapeMnemonics(shown));
        // Without a title the frame line is drawn whole.
        group->setProperty("untitled", value.isEmpty());
        group->setStyleSheet(group->styleSheet());
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(value);
    }
}

std::string CMorlecDlg::GetText(int id) const {
    QWidget* control = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return ToLatin1(edit->text());
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // An item of the template stands for its own text, in any language.
        const int item = combo->findText(combo->currentText(), Qt::MatchExactly);
        const QVariant source = item >= 0 ? combo->itemData(item) : QVariant();
        return ToLatin1(source.isValid() ? source.toString() : combo->currentText());
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        const QVariant source = group->property("source");
        return ToLatin1(source.isValid() ? source.toString() : UnescapeMnemonics(group->title()));
    }
    if (auto* label = qobject_cast<QLabel*>(control)) return ToLatin1(label->text());
    return std::string();
}

void CMorlecDlg::SetCheck(int id, bool checked) {
    if (auto* box = qobject_cast<QCheckBox*>(Control(id))) {
        const QSignalBlocker block(box);
        box->setChecked(checked);
    }
}

bool CMorlecDlg::GetCheck(int id) const {
    auto* box = qobject_cast<QCheckBox*>(Control(id));
    return box && box->isChecked();
}

void CMorlecDlg::SetSelection(int id, int index) {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    if (!combo) return;
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

int CMorlecDlg::GetSelection(int id) const {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    return combo ? combo->currentIndex() : -1;
}

void CMorlecDlg::EnableControl(int id, bool enabled) {
    if (QWidget* control = Control(id)) control->setEnabled(enabled);
}

void CMorlecDlg::SetItems(int id, const std::vector<std::string>& items) {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    if (!combo) return;
    const QSignalBlocker block(combo);
    const QString text = combo->currentText();
    combo->clear();
    for (const std::string& item : items) combo->addItem(ToQString(item));
    combo->setCurrentIndex(-1);
    // Replacing the list leaves what an editable combo box shows in its edit.
    if (combo->isEditable()) combo->setEditText(text);
}

void CMorlecDlg::SetListNote(int id, const std::string& note) {
    if (auto* combo = dynamic_cast<CListNoteCombo*>(Control(id)))
        combo->SetNote(note.empty() ? QString() : UiText(note));
}

void CMorlecDlg::ShowLamp(int bitmap) {
    auto* lamp = qobject_cast<QLabel*>(Control(kIdcLamp));
    if (!lamp) return;
    lamp->setPixmap(QPixmap(LampResource(bitmap)));
    // Tests and accessibility tools read which lamp is shown.
    lamp->setProperty("bitmap", bitmap);
}

void CMorlecDlg::SetCaption(const std::string& caption) {
    QString title = ToQString(caption);
    // "[*]" would otherwise mark the window as modified instead of being shown.
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(title);
}

void CMorlecDlg::ShowTrayState(int bitmap, const std::string& tip) {
    const QString text = UiText(tip);
    // The lamp's meaning in words, for a pointer resting on it and for screen readers.
    if (QWidget* lamp = Control(kIdcLamp)) {
        lamp->setToolTip(text);
        lamp->setAccessibleDescription(text);
    }
    m_nTrayBitmap = bitmap;
    m_strTrayTip = text;
    if (!m_tray) return;
    m_tray->setIcon(TrayPicture());
    m_tray->setToolTip(text);
}

void CMorlecDlg::MarkUnstored(const std::vector<int>& ids, const std::string& reason) {
    for (int id : m_unstored) MarkControl(Control(id), QString());
    m_unstored = ids;
    const QString note = UiText("Nicht gespeichert: %1").arg(ToQString(reason));
    for (int id : m_unstored) MarkControl(Control(id), note);
}

void CMorlecDlg::SetStatusLine(const std::string& text, const std::string& detail) {
    auto* edit = qobject_cast<QLineEdit*>(Control(kIdcStatus));
    if (!edit) return;
    // The program's text in the desktop's language; the detail is data, shown as it is.
    QString line = UiText(text);
    if (!detail.empty()) line += QStringLiteral(": ") + ToQString(detail);
    edit->setText(line);
    edit->setCursorPosition(0);
    // Where the line names messages not forwarded, a sign at its end opens the page log.
    QAction* link = edit->findChild<QAction*>(QLatin1String(kNamePageLogLink));
    const bool namesLog = text.find("Rufprotokoll") != std::string::npos;
    if (namesLog && !link) {
        link = edit->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                               QLineEdit::TrailingPosition);
        link->setObjectName(QLatin1String(kNamePageLogLink));
        link->setText(UiText("Rufprotokoll öffnen"));
        link->setToolTip(link->text());
        connect(link, &QAction::triggered, this, &CMorlecDlg::OpenPageLog);
    }
    if (link) link->setVisible(namesLog);
    // A long line can be read whole where the field cuts it.
    edit->setToolTip(detail.empty() ? QString() : line);
}

CPageLogWnd* CMorlecDlg::PageLogWindow() const {
    return m_pageLog;
}

void CMorlecDlg::OpenPageLog() {
    if (!m_pageLog) {
        m_pageLog = new CPageLogWnd(m_station->OpenPageLogSource(), m_station->Context().files,
                                    m_fileDialog, this);
        m_pageLog->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_pageLog->show();
    m_pageLog->raise();
    m_pageLog->activateWindow();
    m_station->OnPageLogWindowOpened();
}

QIcon CMorlecDlg::TrayPicture() const {
    return QIcon(QPixmap(LampResource(m_nTrayBitmap)));
}

namespace {

// A modal window shows the normal cursor, even while its caller shows the wait cursor.
class NormalCursor {
public:
    explicit NormalCursor(bool waiting) : m_waiting(waiting) {
        if (m_waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~NormalCursor() {
        if (m_waiting) QApplication::restoreOverrideCursor();
    }
    NormalCursor(const NormalCursor&) = delete;
    NormalCursor& operator=(const NormalCursor&) = delete;

private:
    bool m_waiting;
};

}  // namespace

void CMorlecDlg::ShowMessageBox(const std::string& text) {
    NormalCursor cursor(m_waitDepth > 0);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Morlec"), UiText(text), QMessageBox::Ok,
                    this);
    box.setObjectName(QLatin1String(kNameMessageBox));
    box.exec();
}

std::optional<std::string> CMorlecDlg::ChooseProjectFile(const std::string& filter,
                                                         const std::string& defaultExtension) {
    NormalCursor cursor(m_waitDepth > 0);
    FileDialogRequest request;
    request.objectName = QLatin1String(kNameProjectFileDialog);
    request.caption = UiText("Projektdatei öffnen");
    request.nameFilters = QtNameFilters(ToLatin1(UiText(filter)));
    request.defaultSuffix = ToQString(defaultExtension);
    const std::optional<QString> chosen = m_fileDialog.GetOpenFileName(this, request);
    if (!chosen) return std::nullopt;
    // A path that Latin-1 cannot hold would name another file in the program's texts: the
    // operator is told so, and the choice counts as cancelled.
    const QString& path = *chosen;
    if (!IsLatin1(path)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Morlec"),
                        UiText(kPathNotLatin1).arg(path), QMessageBox::Ok, this);
        box.setObjectName(QLatin1String(kNameProjectPathMessageBox));
        box.exec();
        return std::nullopt;
    }
    return ToLatin1(path);
}

bool CMorlecDlg::RunPreselection(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                                 IPreselectFilterStore& filters) {
    NormalCursor cursor(m_waitDepth > 0);
    CPreselectDlg dialog(classes, alarms, filters, this);
    return RunRemembered(dialog, kWindowPreselect);
}

bool CMorlecDlg::RunAssignment(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                               const std::vector<std::string>& targets) {
    NormalCursor cursor(m_waitDepth > 0);
    CAssignTargetsDlg dialog(classes, alarms, targets, this);
    return RunRemembered(dialog, kWindowAssign);
}

bool CMorlecDlg::RunRemembered(QDialog& dialog, const char* name) {
    // The dialog opens at the size and place it was left at, on a screen and never below
    // its smallest size, the first time centred on this window; both are kept however it
    // ends.
    m_places->Restore(dialog, name);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    m_places->Keep(dialog, name);
    return accepted;
}

void CMorlecDlg::SetWaitCursor(bool on) {
    if (on) {
        ++m_waitDepth;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_waitDepth > 0) {
        --m_waitDepth;
        QApplication::restoreOverrideCursor();
    }
}

void CMorlecDlg::Post(std::function<void()> call) {
    // Queued to this window's thread; dropped when the window is gone before it runs.
    QMetaObject::invokeMethod(
        this, [call = std::move(call)] { call(); }, Qt::QueuedConnection);
}

void CMorlecDlg::StartTimer(uint32_t milliseconds) {
    m_timer.start(static_cast<int>(
        std::min<uint32_t>(milliseconds, static_cast<uint32_t>(std::numeric_limits<int>::max()))));
}

void CMorlecDlg::HideWindow() {
    hide();
    // The first time in a run the tray says where the window went and that the program
    // goes on; without a tray only another start brings the window back.
    if (m_tray && m_tray->isVisible() && !m_bToldHidden && QSystemTrayIcon::supportsMessages()) {
        m_bToldHidden = true;
        m_tray->showMessage(QStringLiteral("Morlec"), UiText(kHiddenNote),
                            QSystemTrayIcon::Information);
    }
}

void CMorlecDlg::MinimizeWindow() {
    showMinimized();
}
