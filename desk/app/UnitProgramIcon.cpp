/*
 * Paints the program's icon from shapes measured mostly as fractions of the pixel size, so one
 * routine serves all seven sizes.
 */
#include "desk/app/UnitProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace {

QPixmap Draw(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x7d, 0x32));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    // The horseshoe: an arc open at the top, its heels a little apart.
    QPen shoe(Qt::white, qMax(2.0, s * 0.16), Qt::SolidLine, Qt::FlatCap);
    p.setPen(shoe);
    p.setBrush(Qt::NoBrush);
    const QRectF ring(s * 0.22, s * 0.20, s * 0.56, s * 0.60);
    // Angles are sixteenths of a degree, counterclockwise from three o'clock: from 30 degrees the
    // arc runs 240 clockwise through the bottom to 150, leaving the top 120 open.
    p.drawArc(ring, 30 * 16, -240 * 16);
    if (size >= 32) {
        // Nail holes.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2e, 0x7d, 0x32));
        const qreal r = s * 0.025;
        const QPointF c = ring.center();
        const qreal rx = ring.width() / 2, ry = ring.height() / 2;
        // Pixel y grows downwards, hence the minus before the sine below: at -20 degrees the hole
        // lies under the centre.
        for (const qreal deg : {-20.0, -60.0, -120.0, -160.0}) {
            const qreal rad = deg * 3.14159265358979 / 180;
            p.drawEllipse(QPointF(c.x() + rx * std::cos(rad), c.y() - ry * std::sin(rad)), r, r);
        }
    }
    return pixmap;
}

} // namespace

QIcon ProgramIcon() {
    // Drawn once, at the first call, which needs the application object to exist because QPixmap
    // does.
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            i.addPixmap(Draw(size));
        return i;
    }();
    return icon;
}
