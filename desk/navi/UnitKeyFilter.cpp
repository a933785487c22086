#include "desk/navi/UnitKeyFilter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <algorithm>

TKeyFilter::TKeyFilter(const QString &allowed, QObject *parent) : QObject(parent), allowed_(allowed) {}

bool TKeyFilter::Allows(QChar c) const {
    return (c >= u'0' && c <= u'9') || c == u'\b' || allowed_.contains(c);
}

bool TKeyFilter::AllowsText(const QString &text) const {
    return std::all_of(text.begin(), text.end(), [this](QChar c) { return c != u'\b' && Allows(c); });
}

bool TKeyFilter::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste)) {
            const QClipboard *clipboard = QGuiApplication::clipboard();
            if (!clipboard || !AllowsText(clipboard->text()))
                return true;
        } else {
            // What types nothing passes: a control character (Tab, Enter, Ctrl+A's 0x01) and
            // a shortcut with Ctrl or Ctrl+Shift, whose text the edit never inserts. A
            // character typed with AltGr (Ctrl+Alt) is a typed one.
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            const bool shortcut =
                modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
            const QString text = key->text();
            if (!shortcut && !text.isEmpty() && text[0].isPrint() && !Allows(text[0]))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
