#pragma once
// What a person sees of a window at its size, checked: every visible control with an object
// name has an area and at least its minimum size hint, no two sibling buttons overlap, and
// every button's and single-line label's text fits it (by the font's metrics).
#include <QStringList>

class QWidget;

namespace TestSupport {

// The faults found in window and everything visible in it (empty: none), each naming the
// control ("frmBrowse/pnlBottom/btnSendTohyo: 80x0 ...").
QStringList LayoutFaults(const QWidget *window);

} // namespace TestSupport
