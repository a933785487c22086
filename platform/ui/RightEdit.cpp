#include "platform/ui/RightEdit.h"

#include <QFocusEvent>
#include <QMouseEvent>

TRightEdit::TRightEdit(QWidget *parent) : TRightEdit(QString(), parent) {}

TRightEdit::TRightEdit(const QString &text, QWidget *parent) : QLineEdit(text, parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

namespace {

// The focus moved because another window or a menu came and went, not to or from this field.
bool WindowSwitch(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
           reason == Qt::MenuBarFocusReason;
}

} // namespace

void TRightEdit::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    if (isReadOnly() || WindowSwitch(event->reason()) || event->reason() == Qt::MouseFocusReason)
        return;
    // The keyboard (Tab, a shortcut) or the program: the selection shows, a click may then
    // place the cursor.
    selectAll();
    selectOnClick_ = false;
}

void TRightEdit::focusOutEvent(QFocusEvent *event) {
    if (!WindowSwitch(event->reason()))
        selectOnClick_ = true;
    QLineEdit::focusOutEvent(event);
}

void TRightEdit::keyPressEvent(QKeyEvent *event) {
    selectOnClick_ = false;
    QLineEdit::keyPressEvent(event);
}

void TRightEdit::mouseReleaseEvent(QMouseEvent *event) {
    QLineEdit::mouseReleaseEvent(event);
    if (!selectOnClick_ || event->button() != Qt::LeftButton)
        return;
    selectOnClick_ = false;
    if (!isReadOnly() && !hasSelectedText())
        selectAll();
}
