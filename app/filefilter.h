#pragma once

// File-dialog filters written as the string table writes them, "text|patterns|...||",
// turned into the name filters of a Qt file dialog.

#include <string>

#include <QStringList>

// One name filter per pair, "text (patterns)". The patterns of a pair, separated by ';',
// are listed with blanks, and "*.*" becomes "*" so that files without an extension are
// found too; a parenthesised pattern list at the end of the text is replaced by them, so
// the shown list is the one that applies. The list ends at its first empty field.
QStringList QtNameFilters(const std::string& filter);
