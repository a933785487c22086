#pragma once
// A click as a person makes it: at the point where the control is drawn in its window.
// Fails (and clicks nothing) when the control is hidden, has no area, or another widget
// lies over that point.
#include <QString>

class QWidget;

namespace TestSupport {

// The widget a person reaches at the centre of w: the child of w's top-level window under
// that point (nullptr when w is not visible or has no area).
QWidget *WidgetAtCentre(const QWidget *w);

// Clicks w with the left mouse button at its centre when that point reaches w; otherwise
// returns false with *why describing what lies there.
bool ClickWhereDrawn(QWidget *w, QString *why = nullptr);

} // namespace TestSupport
