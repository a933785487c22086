#pragma once
// What a person sees of a window at its size, checked: every visible control with an object
// name has an area and at least its minimum size hint, no two sibling buttons or named
// controls overlap, every button's and single-line label's text fits it (by the font's
// metrics) or, cut with "…", is whole in its tooltip, every text area shows its whole text
// or a scroll bar, a window is wide enough for the window manager to show its title, and a
// shown window lies whole on its screen, frame included.
#include <QStringList>

class QPlainTextEdit;
class QWidget;

namespace TestSupport {

// The faults found in window and everything visible in it (empty: none), each naming the
// control ("frmBrowse/pnlBottom/btnSendTohyo: 80x0 ...").
QStringList LayoutFaults(const QWidget *window);

// True when the text area's whole text lies in its view (no scrolling needed).
bool ShowsWholeText(const QPlainTextEdit *edit);

} // namespace TestSupport
