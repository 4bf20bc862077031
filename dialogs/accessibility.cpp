#include "dialogs/accessibility.h"

#include <QAccessible>
#include <QComboBox>

#include "dialogs/accessiblecombobox.h"
#include "dialogs/accessiblelist.h"
#include "dialogs/alarmlistview.h"

namespace {

// Asked for each class of an object from the most derived on, before Qt's own factory,
// which was installed earlier; nullptr leaves a class to Qt.
QAccessibleInterface* MakeInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("CAlarmListView"))
        return new CAccessibleList(static_cast<CAlarmListView*>(object));
    if (className == QLatin1String("QComboBox"))
        return new CAccessibleComboBox(static_cast<QComboBox*>(object));
    return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(MakeInterface);
        return true;
    }();
    (void)installed;
}
