#pragma once
// The pieces of the live-data view both consoles share: a firmware version as
// text, and the geometry, colours and drawing of one monitor bar.

#include <QColor>
#include <QLine>
#include <QRect>
#include <QString>
#include <QtGlobal>

class QPainter;

namespace kivo {

// "major.minor.patch" of a version major × 1000000 + minor × 1000 + patch.
QString firmwareText(quint32 version);

// One horizontal bar around a centre tick.
struct BarGeometry {
    QRect outline;
    QRect fill;  // empty for a zero value
    QLine tick;
    QRect captionRect;
};
// The caption rectangle is captionWidth wide, starting 60 pixels left of the
// centre (110 on the first console, 150 on the second).
BarGeometry barGeometry(int cx, int cy, int value, int range, int captionWidth = 110);
// Draws outline, fill and centre tick of a bar in the bar colours (one-pixel
// lines filled as rectangles: the same pixels as a stroked path, cheaper).
void paintBarBody(QPainter &p, const BarGeometry &g);

extern const QColor kBarOutline, kBarFill, kBarTick, kBarCaption;

} // namespace kivo
