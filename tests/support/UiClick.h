#pragma once
// A click as a person makes it: at the point where the control is drawn in its window.
// Fails (and clicks nothing) when the control is hidden, has no area, or another widget
// lies over that point.
#include <QString>

class QAbstractItemView;
class QPoint;
class QModelIndex;
class QWidget;

namespace TestSupport {

// The widget a person reaches at the centre of w: the child of w's top-level window under
// that point (nullptr when w is not visible or has no area).
QWidget *WidgetAtCentre(const QWidget *w);

// Clicks w with the left mouse button at its centre when that point reaches w; otherwise
// returns false with *why describing what lies there.
bool ClickWhereDrawn(QWidget *w, QString *why = nullptr);

// Clicks the cell of index where the view draws it (the centre of its visible part), when
// that point reaches the view's viewport; otherwise returns false with *why.
bool ClickCellWhereDrawn(QAbstractItemView *view, const QModelIndex &index, QString *why = nullptr);

// Rests the mouse on the point at of w (w's coordinates) until a tool tip would come, after
// any tool tip shown before has gone: the tool tip's text then, empty when none shows.
QString ToolTipAt(QWidget *w, const QPoint &at);

} // namespace TestSupport
