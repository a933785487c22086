#include "platform/ui/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace {
const QString kEllipsis = QStringLiteral("…");
}

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void TElidedLabel::SetFullText(const QString &text, qsizetype keepFrom) {
    full_ = text;
    keepFrom_ = keepFrom >= 0 && keepFrom <= text.size() ? keepFrom : -1;
    updateGeometry();
    Fit();
}

QString TElidedLabel::Tail() const { return keepFrom_ < 0 ? QString() : full_.mid(keepFrom_); }

int TElidedLabel::Extra() const {
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin() + (indent() > 0 ? indent() : 0);
}

QSize TElidedLabel::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(full_) + Extra(), QLabel::sizeHint().height());
}

QSize TElidedLabel::minimumSizeHint() const {
    const QString least = full_.isEmpty() ? QString() : kEllipsis + Tail();
    return QSize(fontMetrics().horizontalAdvance(least) + Extra(), QLabel::minimumSizeHint().height());
}

void TElidedLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    Fit();
}

void TElidedLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        Fit();
    }
}

void TElidedLabel::Fit() {
    const QFontMetrics fm(font());
    const int room = width() - Extra();
    QString shown = full_;
    if (fm.horizontalAdvance(full_) > room) {
        const QString tail = Tail();
        const QString head = full_.left(full_.size() - tail.size());
        const QString cut = fm.elidedText(head, Qt::ElideRight, room - fm.horizontalAdvance(tail));
        // Not even "…" before the tail: the whole text is cut at its end.
        shown = cut.isEmpty() ? fm.elidedText(full_, Qt::ElideRight, room) : cut + tail;
    }
    if (text() != shown)
        QLabel::setText(shown);
    setToolTip(shown == full_ ? QString() : full_);
}
