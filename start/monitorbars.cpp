/*
 * Formats packed firmware versions, and computes and draws monitor bars whose fill grows from the
 * centre tick: right for positive values, left for negative ones.
 */
#include "monitorbars.h"

#include <QPainter>

#include <cstdlib>

namespace kivo {

const QColor kBarOutline(200, 200, 200);
const QColor kBarFill(120, 150, 200);
const QColor kBarTick(100, 100, 100);
const QColor kBarCaption(160, 170, 120);

QString firmwareText(quint32 v)
{
    // For 1002003 this gives "1.2.3"; each part is shown without leading zeros.
    return QStringLiteral("%1.%2.%3").arg(v / 1000000).arg((v % 1000000) / 1000).arg(v % 1000);
}

BarGeometry barGeometry(int cx, int cy, int value, int range, int captionWidth)
{
    BarGeometry g;
    g.outline = QRect(cx - 100, cy - 5, 200, 10);
    const int v = qBound(-range, value, range);
    // The clamped value scales to at most 100 pixels, half the outline's width: with range 500, a
    // value of 250 gives 50, and 600 clamps to 100.
    const int width = std::abs(v) * 100 / range;
    g.fill = v >= 0 ? QRect(cx, cy - 4, width, 9) : QRect(cx - width, cy - 4, width, 9);
    g.tick = QLine(cx, cy - 6, cx, cy + 6);
    g.captionRect = QRect(cx - 60, cy - 25, captionWidth, 20);
    return g;
}

void paintBarBody(QPainter &p, const BarGeometry &g)
{
    const QRect &o = g.outline;
    p.fillRect(QRect(o.left(), o.top(), o.width() + 1, 1), kBarOutline);
    p.fillRect(QRect(o.left(), o.top() + o.height(), o.width() + 1, 1), kBarOutline);
    p.fillRect(QRect(o.left(), o.top(), 1, o.height() + 1), kBarOutline);
    p.fillRect(QRect(o.left() + o.width(), o.top(), 1, o.height() + 1), kBarOutline);
    if (!g.fill.isEmpty())
        p.fillRect(g.fill, kBarFill);
    p.fillRect(QRect(g.tick.x1(), g.tick.y1(), 1, g.tick.y2() - g.tick.y1() + 1), kBarTick);
}

} // namespace kivo
