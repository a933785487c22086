/*
 * Sends mouse clicks and tool tip events to widgets, but clicks only after asking the top-level
 * window which child lies at the chosen point. WidgetAtCentre does this lookup for
 * ClickWhereDrawn, while ClickCellWhereDrawn does its own for a cell of a view. A refused click
 * returns false and fills why when the caller passed one.
 */
#include "tests/support/UiClick.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QWidget>

namespace TestSupport {

QWidget *WidgetAtCentre(const QWidget *w) {
    if (!w || !w->isVisible() || w->width() <= 0 || w->height() <= 0)
        return nullptr;
    QWidget *top = w->window();
    const QPoint at = w->mapTo(top, w->rect().center());
    // A control laid out or scrolled past the window's edge has no reachable point there.
    if (!top->rect().contains(at))
        return nullptr;
    QWidget *hit = top->childAt(at);
    // childAt gives null where no child lies, so the point then belongs to the window itself.
    return hit ? hit : top;
}

bool ClickWhereDrawn(QWidget *w, QString *why) {
    QWidget *hit = WidgetAtCentre(w);
    // A button's own label or icon child counts as the button.
    for (QWidget *up = hit; up; up = up->parentWidget()) {
        if (up == w) {
            // A disabled widget ignores the mouse, so a click would report success without any
            // effect.
            if (!w->isEnabled()) {
                if (why)
                    *why = w->objectName() + QStringLiteral(" is disabled");
                return false;
            }
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
            return true;
        }
        // The climb stops at the window, because a dialog's parents lie in another window and
        // finding w among them would not mean that the point reaches it.
        if (up->isWindow())
            break;
    }
    if (why) {
        *why = !hit ? (w ? w->objectName() : QStringLiteral("(none)")) + QStringLiteral(" is not drawn (hidden or 0 px: ")
                          + (w ? QStringLiteral("%1x%2)").arg(w->width()).arg(w->height()) : QStringLiteral(")"))
                    : QStringLiteral("the point of %1 reaches %2 (%3)")
                          .arg(w->objectName(), hit->objectName(), QString::fromLatin1(hit->metaObject()->className()));
    }
    return false;
}

bool ClickCellWhereDrawn(QAbstractItemView *view, const QModelIndex &index, QString *why) {
    QWidget *viewport = view ? view->viewport() : nullptr;
    // Clipping to the viewport moves the click to the visible part of a half-scrolled cell; a cell
    // wholly out of sight leaves an empty rectangle.
    const QRect cell = view ? view->visualRect(index).intersected(viewport->rect()) : QRect();
    if (!viewport || !viewport->isVisible() || cell.isEmpty()) {
        if (why)
            *why = QStringLiteral("the cell (%1,%2) is not drawn").arg(index.column()).arg(index.row());
        return false;
    }
    QWidget *top = viewport->window();
    const QPoint at = viewport->mapTo(top, cell.center());
    QWidget *hit = top->childAt(at);
    // Parents are not climbed here, so an editor or other widget placed on the cell counts as
    // covering it.
    if (hit != viewport) {
        if (why)
            *why = QStringLiteral("the point of the cell (%1,%2) reaches %3 (%4)")
                       .arg(index.column())
                       .arg(index.row())
                       .arg(hit ? hit->objectName() : QString(),
                            hit ? QString::fromLatin1(hit->metaObject()->className()) : QStringLiteral("nothing"));
        return false;
    }
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cell.center());
    return true;
}

QString ToolTipAt(QWidget *w, const QPoint &at) {
    // Qt may hide a tool tip after a short delay, so without the wait the old text could be taken
    // for the new answer.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000))
        return QStringLiteral("(the tool tip shown before never went)");
    QHelpEvent rest(QEvent::ToolTip, at, w->mapToGlobal(at));
    // The event is handled before sendEvent returns, so the result can be read at once without
    // waiting for the hover delay.
    QApplication::sendEvent(w, &rest);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace TestSupport
