/*
 * Builds a modal dialog's whole content once, in the constructor, from the two paths it is given.
 * The texts stand in a column beside the picture, with the button row below both. The program
 * file's path first passes through ShownProgramFile, which looks at the disk, so the label shows
 * what existed when the box was built. Nothing is updated afterwards; the widgets belong to the
 * dialog and go with it.
 */
#include "platform/info/aboutbox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/process/programpath.h"
#include "platform/qttext/qttext.h"
#include "platform/qttext/uitext.h"

namespace {

// Applies to the program's icon only; a picture loaded from altImagePath is shown at its own size.
constexpr int kPictureSize = 48;

}  // namespace

CAboutBox::CAboutBox(const QString& appPath, const QString& altImagePath, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QLatin1String(kName));
    setWindowTitle(UiText("Info über Morlec"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QLatin1String(kNamePicture));
    QPixmap image;
    if (!altImagePath.isEmpty()) image.load(altImagePath);
    // A file that cannot be loaded leaves the pixmap null, so it falls back to the icon just as an
    // empty path does.
    if (image.isNull()) image = QApplication::windowIcon().pixmap(kPictureSize, kPictureSize);
    picture->setPixmap(image);
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* name = new QLabel(QStringLiteral("<b>Morlec</b> Version %1").arg(MORLEC_VERSION), this);
    name->setObjectName(QLatin1String(kNameVersion));
    auto* purpose =
        new QLabel(UiText("Morlec leitet die Meldungen eines laufenden WinCC-Projekts an den "
                          "Tavrix-Server weiter, der die Empfänger ruft, und meldet ihre "
                          "Quittierungen an WinCC zurück."),
                   this);
    purpose->setObjectName(QLatin1String(kNamePurpose));
    purpose->setWordWrap(true);
    auto* file = new QLabel(UiText("Programmdatei: %1").arg(ShownProgramFile(appPath)), this);
    file->setObjectName(QLatin1String(kNameProgramFile));
    file->setWordWrap(true);
    // A path may hold characters such as < or &, which automatic format detection could take for
    // markup. The version label relies on that detection for its bold name.
    file->setTextFormat(Qt::PlainText);
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* folder =
        new QLabel(UiText("Programmordner: %1").arg(ToQString(PlatformProgramFolderInUse())), this);
    folder->setObjectName(QLatin1String(kNameProgramFolder));
    folder->setWordWrap(true);
    folder->setTextFormat(Qt::PlainText);
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // A button of its own rather than the box's standard OK, which some desktop styles give an
    // icon: every other OK of the program is a plain button with its text only.
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = new QPushButton(UiText("OK"));
    ok->setObjectName(QLatin1String(kNameOk));
    // The button box takes ownership of the button, and the accept role makes a click emit
    // accepted, which closes the dialog.
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->setSpacing(8);
    text->addWidget(name);
    text->addWidget(purpose);
    text->addWidget(file);
    text->addWidget(folder);
    text->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(picture, 0, 0);
    grid->addLayout(text, 0, 1);
    grid->addWidget(buttons, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(16);
    setSizeGripEnabled(false);
    // The box takes the size its texts need, their lines about fifty characters long, and
    // cannot be shrunk over them.
    purpose->setMinimumWidth(purpose->fontMetrics().averageCharWidth() * 50);
    // Ties the dialog to the layout's size hint, so the minimum width set above decides where the
    // purpose text wraps.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

QString CAboutBox::ShownProgramFile(const QString& appPath) {
    const QString ending = QStringLiteral(".EXE");
    // The comparison is case-sensitive. With "/opt/morlec.EXE" absent and "/opt/morlec" present,
    // the last four characters are cut and the latter is returned; if neither exists, the path
    // comes back unchanged.
    if (appPath.endsWith(ending) && !QFileInfo::exists(appPath)) {
        const QString bare = appPath.left(appPath.size() - ending.size());
        if (QFileInfo::exists(bare)) return bare;
    }
    return appPath;
}
