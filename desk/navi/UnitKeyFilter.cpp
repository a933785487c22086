#include "desk/navi/UnitKeyFilter.h"

#include <QKeyEvent>

TKeyFilter::TKeyFilter(const QString &allowed, QObject *parent) : QObject(parent), allowed_(allowed) {}

bool TKeyFilter::Allows(QChar c) const {
    return (c >= u'0' && c <= u'9') || c == u'\b' || allowed_.contains(c);
}

bool TKeyFilter::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            return QObject::eventFilter(watched, event);
        default:
            break;
        }
        const QString text = key->text();
        if (!text.isEmpty() && !Allows(text[0]))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
