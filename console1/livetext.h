#pragma once
// Draws the texts of the live value labels (numbers that change with every
// monitor record) from pictures of their characters. The labels stay ordinary
// QLabels: their text, size and alignment are theirs, only the drawing of the
// text is done here.

#include "glyphcache.h"

#include <QHash>
#include <QObject>

class QLabel;

class LiveTextPainter : public QObject
{
public:
    explicit LiveTextPainter(QObject *parent = nullptr) : QObject(parent) {}

    // Takes over drawing this label's text. The label becomes opaque (it
    // fills its own background) and shows plain text.
    void watch(QLabel *label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paint(QLabel *label);
    GlyphCache &cacheFor(const QLabel *label);

    QHash<QString, GlyphCache> caches_;                // by font, colours and pixel ratio
    QHash<const QObject *, GlyphCache *> cacheOf_;     // each label's, until its look changes
};
