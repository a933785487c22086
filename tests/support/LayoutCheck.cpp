#include "tests/support/LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include "platform/ui/AdvGrid.h"
#include "platform/ui/WindowTitle.h"

namespace TestSupport {
namespace {

QString PathOf(const QWidget *w, const QWidget *window) {
    QStringList names;
    for (const QWidget *up = w; up; up = up->parentWidget()) {
        names.prepend(up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className()) : up->objectName());
        if (up == window)
            break;
    }
    return names.join(QLatin1Char('/'));
}

QString Size(const QSize &s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

// Qt's own parts (scroll bars, viewports, the frame buttons of an MDI window) are not the
// program's controls.
bool IsQtPart(const QWidget *w) { return w->objectName().startsWith(QLatin1String("qt_")); }

// Inside a scroll area's viewport a control may lie out of sight by design (the windows of
// an MDI area are checked as windows of their own).
bool InScrolledContent(const QWidget *w, const QWidget *window) {
    for (const QWidget *up = w->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (qobject_cast<const QMdiSubWindow *>(up))
            return true;
        if (up->objectName() == QLatin1String("qt_scrollarea_viewport") && !qobject_cast<const QMdiArea *>(up->parentWidget()))
            return true;
    }
    return false;
}

QString ButtonText(const QAbstractButton *b) {
    QString t = b->text();
    t.remove(QLatin1Char('&'));
    return t;
}

void CheckButtonText(const QAbstractButton *b, const QString &path, QStringList &faults) {
    const QString text = ButtonText(b);
    if (text.isEmpty())
        return;
    const QFontMetrics fm(b->font());
    int need = 0;
    if (qobject_cast<const QCheckBox *>(b) || qobject_cast<const QRadioButton *>(b)) {
        need = b->sizeHint().width();
    } else {
        // The text, the icon beside it and the style's own margins.
        const int textWidth = fm.horizontalAdvance(text);
        const int iconWidth = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b)
                           + 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        need = textWidth + iconWidth + margin;
        if (auto *tool = qobject_cast<const QToolButton *>(b); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
    }
    if (b->width() < need)
        faults << QStringLiteral("%1: text \"%2\" needs %3 px, has %4").arg(path, text).arg(need).arg(b->width());
    if (b->height() < fm.height())
        faults << QStringLiteral("%1: text \"%2\" needs %3 px high, has %4").arg(path, text).arg(fm.height()).arg(b->height());
}

void CheckLabelText(const QLabel *l, const QString &path, QStringList &faults) {
    if (l->wordWrap() || l->text().isEmpty() || l->text().contains(QLatin1Char('\n')) || l->text().contains(QLatin1Char('\r')))
        return;
    QString text = l->text();
    if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
        if (text.contains(QLatin1Char('\n')))
            return;
    }
    // A text cut with "…" is whole in the tooltip.
    if (text.contains(QStringLiteral("…"))) {
        const QString whole = l->toolTip();
        qsizetype from = 0;
        bool held = whole.size() > text.size();
        for (const QString &part : text.split(QStringLiteral("…"))) {
            const qsizetype at = whole.indexOf(part, from);
            held = held && at >= 0;
            from = at < 0 ? from : at + part.size();
        }
        if (!held)
            faults << QStringLiteral("%1: text \"%2\" is cut, its tooltip \"%3\" does not hold it whole").arg(path, text, whole);
    }
    const QFontMetrics fm(l->font());
    const QRect room = l->contentsRect();
    const int need = fm.horizontalAdvance(text) + 2 * l->margin() + (l->indent() > 0 ? l->indent() : 0);
    if (room.width() < need)
        faults << QStringLiteral("%1: text \"%2\" needs %3 px, has %4").arg(path, text).arg(need).arg(room.width());
    if (room.height() < fm.height())
        faults << QStringLiteral("%1: text \"%2\" needs %3 px high, has %4").arg(path, text).arg(fm.height()).arg(room.height());
}

// The least size a control needs. Qt's hint serves, except where it is generic: a scroll
// area's (its scroll bars') and a line edit's width (the font's widest glyph, whatever the
// field holds): a line edit needs its text, or as many digits as it takes.
QSize MinimumSize(const QWidget *w) {
    if (qobject_cast<const QAbstractScrollArea *>(w))
        return QSize();
    if (auto *edit = qobject_cast<const QLineEdit *>(w)) {
        // A field of a few characters must hold them all; any other its text.
        const int digits = edit->maxLength() <= 10 ? edit->maxLength() : 1;
        const QString sample = edit->text().size() >= digits ? edit->text() : QString(digits, QLatin1Char('0'));
        const QFontMetrics fm(edit->font());
        const int frame = edit->hasFrame() ? 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
        const QMargins m = edit->textMargins();
        return QSize(fm.horizontalAdvance(sample) + frame + m.left() + m.right() + 4, edit->minimumSizeHint().height());
    }
    return w->minimumSizeHint();
}

// A text area shows its whole text, or a scroll bar to reach the rest.
void CheckTextArea(const QPlainTextEdit *edit, const QString &path, QStringList &faults) {
    if (!ShowsWholeText(edit) && !edit->verticalScrollBar()->isVisible())
        faults << QStringLiteral("%1: %2 lines of its text are out of sight and it has no scroll bar")
                      .arg(path).arg(edit->verticalScrollBar()->maximum());
}

// A window is wide enough for the window manager to show its whole title.
void CheckTitle(const QWidget *window, QStringList &faults) {
    if (!window->isWindow() || window->windowTitle().isEmpty())
        return;
    const int need = WindowTitle::LeastWidth(window);
    if (window->width() < need)
        faults << QStringLiteral("%1: title \"%2\" needs %3 px, has %4")
                      .arg(window->objectName(), window->windowTitle()).arg(need).arg(window->width());
}

// A window lies whole on its screen, its frame included.
void CheckOnScreen(const QWidget *window, QStringList &faults) {
    if (!window->isWindow() || !window->isVisible())
        return;
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (!room.contains(frame))
        faults << QStringLiteral("%1: its frame %2 at (%3,%4) lies outside the screen's %5")
                      .arg(window->objectName(), Size(frame.size()))
                      .arg(frame.x())
                      .arg(frame.y())
                      .arg(Size(room.size()));
}

// A grid of fixed height (a totals row) shows all its rows.
void CheckFixedGrid(const TAdvGrid *grid, const QString &path, QStringList &faults) {
    if (grid->minimumHeight() != grid->maximumHeight())
        return;
    int rows = 0;
    for (int row = 0; row < grid->RowCount(); ++row)
        rows += grid->RowHeight(row);
    const int room = grid->viewport()->height() + grid->horizontalHeader()->height();
    if (rows > room)
        faults << QStringLiteral("%1: its %2 rows need %3 px, it shows %4").arg(path).arg(grid->RowCount()).arg(rows).arg(room);
}

} // namespace

// A plain text area scrolls by lines: nothing to scroll, nothing out of sight.
bool ShowsWholeText(const QPlainTextEdit *edit) { return edit->verticalScrollBar()->maximum() == 0; }

QStringList LayoutFaults(const QWidget *window) {
    QStringList faults;
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (const QWidget *w : all) {
        if (w->isWindow() || !w->isVisibleTo(window) || IsQtPart(w) || InScrolledContent(w, window))
            continue;
        const QString path = PathOf(w, window);
        if (!w->objectName().isEmpty()) {
            if (w->width() <= 0 || w->height() <= 0) {
                faults << QStringLiteral("%1: %2, no area").arg(path, Size(w->size()));
                continue;
            }
            const QSize least = MinimumSize(w);
            if (least.isValid() && (w->width() < least.width() || w->height() < least.height()))
                faults << QStringLiteral("%1: %2, smaller than its minimum size hint %3").arg(path, Size(w->size()), Size(least));
        }
        if (auto *grid = qobject_cast<const TAdvGrid *>(w))
            CheckFixedGrid(grid, path, faults);
        if (auto *edit = qobject_cast<const QPlainTextEdit *>(w))
            CheckTextArea(edit, path, faults);
        if (auto *b = qobject_cast<const QAbstractButton *>(w))
            CheckButtonText(b, path, faults);
        else if (auto *l = qobject_cast<const QLabel *>(w); l && l->pixmap().isNull())
            CheckLabelText(l, path, faults);
    }
    CheckTitle(window, faults);
    CheckOnScreen(window, faults);
    // Sibling buttons, and sibling named controls, never lie over each other.
    for (const QWidget *parent : QList<const QWidget *>{window} + QList<const QWidget *>(all.begin(), all.end())) {
        QList<const QWidget *> buttons;
        for (QObject *o : parent->children()) {
            auto *c = qobject_cast<const QWidget *>(o);
            if (c && !c->isWindow() && c->isVisibleTo(window) && !IsQtPart(c) && !qobject_cast<const QMdiSubWindow *>(c)
                && (qobject_cast<const QAbstractButton *>(c) || !c->objectName().isEmpty()))
                buttons << c;
        }
        for (qsizetype i = 0; i < buttons.size(); ++i)
            for (qsizetype j = i + 1; j < buttons.size(); ++j)
                if (buttons.at(i)->geometry().intersects(buttons.at(j)->geometry()))
                    faults << QStringLiteral("%1 and %2 overlap").arg(PathOf(buttons.at(i), window), PathOf(buttons.at(j), window));
    }
    return faults;
}

} // namespace TestSupport
