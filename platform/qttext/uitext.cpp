#include "platform/qttext/uitext.h"

#include <QCoreApplication>
#include <QStringList>

#include "platform/qttext/qttext.h"

QString UiText(const char* utf8) {
    return QCoreApplication::translate(kUiContext, utf8);
}

QString UiText(const std::string& latin1) {
    QStringList lines = ToQString(latin1).split(u'\n');
    for (QString& line : lines) {
        if (!line.isEmpty())
            line = QCoreApplication::translate(kUiContext, line.toUtf8().constData());
    }
    return lines.join(u'\n');
}
