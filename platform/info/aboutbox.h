#pragma once

// The About box of the info component: the program's picture, name and version, what it
// does, the program file and the program folder where it keeps its files.

#include <QDialog>
#include <QString>

class CAboutBox : public QDialog {
    Q_OBJECT

public:
    // appPath names the program file; altImagePath another picture than the program's icon,
    // empty for the icon.
    CAboutBox(const QString& appPath, const QString& altImagePath, QWidget* parent = nullptr);

    // The object names of the box and of its parts, by which tests and accessibility tools
    // find them.
    static constexpr const char* kName = "aboutBox";
    static constexpr const char* kNamePicture = "picture";
    static constexpr const char* kNameVersion = "version";
    static constexpr const char* kNamePurpose = "purpose";
    static constexpr const char* kNameProgramFile = "programFile";
    static constexpr const char* kNameProgramFolder = "programFolder";
    static constexpr const char* kNameOk = "ok";

    // The program file as shown: appPath, or the file it names without the ".EXE" ending
    // that the program adds when only that file exists.
    static QString ShownProgramFile(const QString& appPath);
};
