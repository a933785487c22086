/*
 * Yields a widget's pixels either from its window's backing store or from a new paint, both
 * converted to RGB32 so that a test can compare the two images directly.
 */
#include "tests/support/OnScreen.h"

#include <QBackingStore>
#include <QPixmap>
#include <QWidget>

namespace TestSupport {

QImage OnScreen(const QWidget *w, const QRect &rect) {
    const QWidget *top = w->window();
    QBackingStore *store = top->backingStore();
    QPaintDevice *device = store ? store->paintDevice() : nullptr;
    // The cast below holds only for an image-backed store, so a store on another paint device
    // gives a null image.
    if (!device || device->devType() != QInternal::Image)
        return QImage();
    const QImage &image = *static_cast<const QImage *>(device);
    return image.copy(QRect(w->mapTo(top, rect.topLeft()), rect.size())).convertToFormat(QImage::Format_RGB32);
}

QImage FreshPaint(QWidget *w, const QRect &rect) {
    return w->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace TestSupport
