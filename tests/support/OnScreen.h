#pragma once
// What a person sees of a widget: the pixels its window's backing store holds once the
// event loop has run, as opposed to QWidget::grab(), which paints the widget afresh and so
// shows a change even when nothing asked for it to be drawn.
#include <QImage>
#include <QRect>

class QWidget;

namespace TestSupport {

// The pixels of rect (w's coordinates) as w's window shows them, in QImage::Format_RGB32;
// a null image when the window has no raster backing store (not shown).
QImage OnScreen(const QWidget *w, const QRect &rect);

// A fresh paint of rect of w in the same format, to compare with OnScreen.
QImage FreshPaint(QWidget *w, const QRect &rect);

} // namespace TestSupport
