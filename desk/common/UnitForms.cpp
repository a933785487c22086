/*
 * Looks a form up by object name among all the application's widgets, hidden ones included.
 */
#include "desk/common/UnitForms.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QWidget>

bool FormExists(const QString &name) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *w : widgets) {
        if (w->objectName() != name)
            continue;
        // A child control that merely shares the name does not count.
        if (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            return true;
    }
    return false;
}
