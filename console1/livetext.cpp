/*
 * Filters the events of watched labels, swallowing their paint events and drawing their text from
 * a GlyphCache instead. One cache serves every label with the same font, colours and pixel ratio;
 * a label's link to its cache is dropped when its look changes or it is destroyed, and found again
 * at the next paint.
 */
#include "livetext.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>

void LiveTextPainter::watch(QLabel *label)
{
    label->setAutoFillBackground(true);
    label->setTextFormat(Qt::PlainText);
    label->installEventFilter(this);
}

bool LiveTextPainter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::Destroy:
        cacheOf_.remove(watched);  // looked up again at the next paint
        break;
    case QEvent::Paint:
        // Returning true keeps the label from painting itself; its background is still filled
        // because watch() turned on autoFillBackground.
        if (auto *label = qobject_cast<QLabel *>(watched)) {
            paint(label);
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

GlyphCache &LiveTextPainter::cacheFor(const QLabel *label)
{
    auto known = cacheOf_.constFind(label);
    if (known != cacheOf_.constEnd())
        return **known;
    const QColor background = label->palette().color(label->backgroundRole());
    const QColor foreground = label->palette().color(label->foregroundRole());
    const qreal ratio = label->devicePixelRatioF();
    // The key joins the font key, both colours as ARGB hex and the ratio, so labels differing in
    // any one of them get separate caches.
    const QString key = label->font().key() + QLatin1Char('|') + background.name(QColor::HexArgb)
                        + foreground.name(QColor::HexArgb) + QLatin1Char('|') + QString::number(ratio);
    auto it = caches_.find(key);
    if (it == caches_.end())
        it = caches_.insert(key, GlyphCache(label->font(), foreground, background, ratio));
    cacheOf_.insert(label, &*it);
    return *it;
}

void LiveTextPainter::paint(QLabel *label)
{
    GlyphCache &glyphs = cacheFor(label);
    const QString text = label->text();
    const int m = label->margin();
    const QRect area = label->contentsRect().adjusted(m, m, -m, -m);
    const int width = glyphs.width(text);
    const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    int x = area.left();
    // QRect::right() is one pixel inside the edge, hence the +1: left 0, width 100 and text width
    // 30 give x = 99 + 1 - 30 = 70.
    if (align & Qt::AlignRight)
        x = area.right() + 1 - width;
    else if (align & Qt::AlignHCenter)
        x = area.left() + (area.width() - width) / 2;
    int y = area.top() + (area.height() - glyphs.height()) / 2;
    if (align & Qt::AlignTop)
        y = area.top();
    else if (align & Qt::AlignBottom)
        y = area.bottom() + 1 - glyphs.height();
    QPainter p(label);
    glyphs.draw(p, x, y, text);
}
