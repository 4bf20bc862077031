#pragma once

// The languages of the windows: German, the program's own, unless the desktop's language
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) is English. Qt's standard dialogs and the edits' menus
// speak the same language as the program's windows.

class QCoreApplication;

// Installs the translators for the desktop's language into the application.
void InstallTranslations(QCoreApplication& application);
