/*
 * Renders text in one font and colour pair into opaque pixmaps at a given pixel ratio and keeps
 * them, whole pieces in one hash and single characters in another. width() and draw() both step
 * through a text's characters, so a text measures as the sum of its characters' picture widths.
 */
#include "glyphcache.h"

#include <QFontMetrics>
#include <QPainter>

GlyphCache::GlyphCache(const QFont &font, const QColor &foreground, const QColor &background, qreal pixelRatio)
    : font_(font), foreground_(foreground), background_(background), pixelRatio_(pixelRatio)
{
    const QFontMetrics fm(font_);
    height_ = fm.height();
    ascent_ = fm.ascent();
}

QPixmap GlyphCache::render(const QString &text) const
{
    const QFontMetrics fm(font_);
    // Empty text still gets a 1×1 picture; multiplying by the ratio gives device pixels, e.g. an
    // advance of 20 at ratio 2 makes 40.
    QPixmap picture(QSize(qMax(1, fm.horizontalAdvance(text)), qMax(1, height_)) * pixelRatio_);
    picture.setDevicePixelRatio(pixelRatio_);
    picture.fill(background_);
    QPainter p(&picture);
    p.setFont(font_);
    p.setPen(foreground_);
    p.drawText(QPoint(0, ascent_), text);
    p.end();
    return picture;
}

const QPixmap &GlyphCache::piece(const QString &text)
{
    auto it = pieces_.constFind(text);
    if (it != pieces_.constEnd())
        return *it;
    if (pieces_.size() > 1024)
        pieces_.clear();  // bounded; the pieces in use come back at once
    return *pieces_.insert(text, render(text));
}

const QPixmap &GlyphCache::character(QChar c)
{
    auto it = chars_.constFind(c);
    if (it != chars_.constEnd())
        return *it;
    return *chars_.insert(c, render(QString(c)));
}

int GlyphCache::width(const QString &text)
{
    int w = 0;
    for (const QChar c : text)
        w += widthOf(character(c));
    return w;
}

void GlyphCache::draw(QPainter &p, int x, int y, const QString &text)
{
    for (const QChar c : text) {
        const QPixmap &g = character(c);
        p.drawPixmap(x, y, g);
        x += widthOf(g);
    }
}
