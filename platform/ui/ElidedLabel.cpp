/*
 * Measures the text against the widget's width and hands an inner QLabel either the whole text or
 * a cut of it. New text, a resize and a font change all end in Fit, which works from full_ and
 * never from the text shown, so a widened label regains what it had lost.
 */
#include "platform/ui/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

namespace {
const QString kEllipsis = QStringLiteral("…");
}

TElidedLabel::TElidedLabel(QWidget *parent) : QWidget(parent), shown_(new QLabel(this)) {
    // Plain text keeps a "<" from being read as markup, which would make the drawn width differ
    // from the measured one.
    shown_->setTextFormat(Qt::PlainText);
    shown_->setWordWrap(false);
}

void TElidedLabel::SetFullText(const QString &text, qsizetype keepFrom) {
    full_ = text;
    // A position outside the text counts as no tail. For "Tokyo 12 km", 6 keeps "12 km" whole.
    keepFrom_ = keepFrom >= 0 && keepFrom <= text.size() ? keepFrom : -1;
    // The hints depend on the text, so the layout is told; Fit still runs here because the width
    // may stay as it is and bring no resize.
    updateGeometry();
    Fit();
}

QString TElidedLabel::text() const { return shown_->text(); }

QString TElidedLabel::Tail() const { return keepFrom_ < 0 ? QString() : full_.mid(keepFrom_); }

int TElidedLabel::Extra() const {
    const QMargins m = contentsMargins();
    return m.left() + m.right();
}

QSize TElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(full_) + Extra(), shown_->sizeHint().height() + m.top() + m.bottom());
}

QSize TElidedLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    const QString least = full_.isEmpty() ? QString() : kEllipsis + Tail();
    return QSize(fontMetrics().horizontalAdvance(least) + Extra(),
                 shown_->minimumSizeHint().height() + m.top() + m.bottom());
}

void TElidedLabel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // No layout manages the inner label, so it is placed by hand.
    shown_->setGeometry(contentsRect());
    Fit();
}

void TElidedLabel::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        Fit();
    }
}

// The tail's width is set aside first and the head is elided into the rest; without a tail the
// head is the whole text.
void TElidedLabel::Fit() {
    const QFontMetrics fm(font());
    const int room = width() - Extra();
    QString shown = full_;
    if (fm.horizontalAdvance(full_) > room) {
        const QString tail = Tail();
        const QString head = full_.left(full_.size() - tail.size());
        QString cut = fm.elidedText(head, Qt::ElideRight, room - fm.horizontalAdvance(tail));
        // The least width is "…" and the tail drawn as one: a font's advances of the two need
        // not add up (a fallback font's glyphs, rounding), so "…" alone is measured with it.
        if (cut.isEmpty() && !tail.isEmpty() && fm.horizontalAdvance(kEllipsis + tail) <= room)
            cut = kEllipsis;
        // Not even "…" before the tail: the whole text is cut at its end.
        shown = cut.isEmpty() ? fm.elidedText(full_, Qt::ElideRight, room) : cut + tail;
    }
    if (shown_->text() != shown)
        shown_->setText(shown);
    setToolTip(shown == full_ ? QString() : full_);
}
