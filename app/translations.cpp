#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// The resources of a static library are registered by name, outside every namespace.
static void InitTranslationResources() {
    Q_INIT_RESOURCE(morlec_translations);
}

namespace {

// The desktop's language for the windows: the first of LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
bool DesktopSpeaksEnglish() {
    const QStringList languages = QLocale::system().uiLanguages();
    return !languages.isEmpty() && QLocale(languages.first()).language() == QLocale::English;
}

}  // namespace

void InstallTranslations(QCoreApplication& application) {
    InitTranslationResources();
    if (DesktopSpeaksEnglish()) {
        // Qt's own texts are English already; the program's come from its translation.
        auto* own = new QTranslator(&application);
        if (own->load(QStringLiteral(":/i18n/morlec_en.qm"))) {
            QCoreApplication::installTranslator(own);
        } else {
            delete own;
        }
        return;
    }
    // A German desktop, and any language the program does not speak, get Qt's German texts
    // beside the program's German windows.
    auto* qt = new QTranslator(&application);
    if (qt->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
    } else {
        delete qt;
    }
}
