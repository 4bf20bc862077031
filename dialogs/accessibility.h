#pragma once

// The program's own accessible interfaces, for the controls whose interfaces in Qt mislead a
// screen reader: the report lists (CAccessibleList) and the combo boxes
// (CAccessibleComboBox). Installed once, before a window of the program makes its first
// control; every window calls it, so that a dialog shown on its own is read the same way.
void InstallAccessibleInterfaces();
