#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void InstallTranslations(QCoreApplication& application) {
    // Qt's own texts are English; a German desktop, and any language the program does not
    // speak, get Qt's German ones beside the program's German windows.
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::English) return;
    auto* qt = new QTranslator(&application);
    if (qt->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
    } else {
        delete qt;
    }
}
