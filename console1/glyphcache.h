#pragma once
// Pictures of text pieces (single characters, or short fixed texts) in one
// font and colour on an opaque background, drawn once and then copied. The
// live numbers of the console change with every monitor record; laying their
// text out anew fifty times a second was the largest cost of an open console.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QString>

class QPainter;

class GlyphCache
{
public:
    GlyphCache() = default;
    GlyphCache(const QFont &font, const QColor &foreground, const QColor &background, qreal pixelRatio);

    int height() const { return height_; }
    // Width of a text drawn character by character.
    int width(const QString &text);
    // Draws text character by character with its top left corner at x, y.
    void draw(QPainter &p, int x, int y, const QString &text);
    // The picture of a whole piece (kept as one, with its own spacing).
    const QPixmap &piece(const QString &text);
    // Width of a picture in device-independent pixels.
    static int widthOf(const QPixmap &picture) { return qRound(picture.width() / picture.devicePixelRatioF()); }

private:
    QFont font_;
    QColor foreground_;
    QColor background_;
    qreal pixelRatio_ = 1.0;
    int height_ = 0;
    int ascent_ = 0;
    QHash<QString, QPixmap> pieces_;
    QHash<QChar, QPixmap> chars_;

    const QPixmap &character(QChar c);
    QPixmap render(const QString &text) const;
};
