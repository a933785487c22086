#pragma once
// How wide a window must be for a window manager's title bar to show its whole title beside
// the bar's icon and buttons. The bar is drawn by the window manager, not by us, so this is
// a generous estimate: the application's font, bold and a quarter larger, and room for an
// icon and the bar's buttons (those the window asks for, or all three).
class QWidget;

namespace WindowTitle {

int LeastWidth(const QWidget *window);

} // namespace WindowTitle
