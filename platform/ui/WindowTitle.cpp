#include "platform/ui/WindowTitle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

namespace {
constexpr int kIconAndButtons = 160; // an icon, minimise, maximise and close, and the bar's margins
}

int WindowTitle::LeastWidth(const QWidget *window) {
    QFont font = QApplication::font();
    font.setBold(true);
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * 5 / 4);
    else
        font.setPointSizeF(font.pointSizeF() * 1.25);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kIconAndButtons;
}
