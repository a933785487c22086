#include "platform/ui/WindowTitle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

namespace {
constexpr int kMargins = 40; // the bar's margins and the window's icon
constexpr int kButton = 40;  // one of its buttons
} // namespace

int WindowTitle::LeastWidth(const QWidget *window) {
    QFont font = QApplication::font();
    font.setBold(true);
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * 5 / 4);
    else
        font.setPointSizeF(font.pointSizeF() * 1.25);
    // A window that names its buttons has those; any other may get all three.
    const Qt::WindowFlags flags = window->windowFlags();
    int buttons = 3;
    if (flags.testFlag(Qt::CustomizeWindowHint))
        buttons = int(flags.testFlag(Qt::WindowCloseButtonHint)) + int(flags.testFlag(Qt::WindowMinimizeButtonHint))
                  + int(flags.testFlag(Qt::WindowMaximizeButtonHint));
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kMargins + buttons * kButton;
}
