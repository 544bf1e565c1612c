// kivo-make-assets: draws the program's own pictures.
//
// Everything here is vector drawing with QPainter, no fonts: the output is the
// same on every machine with the same Qt, and re-running the tool over a
// checkout reproduces the committed files byte for byte.
//
// Usage: kivo-make-assets <repository root>
//
// Written files (relative to the root):
//   resources/ico/kivo.ico, resources/ico/kivo30.ico
//   resources/linux/icons/<size>x<size>/com.tarvek.kivo.Assistant.png
//   resources/drawable/btn_min.png, btn_min_pressed.png, btn_close.png,
//                      btn_close_pressed.png, array_down.png
//   resources/logo/TARVEK logo_33.png, resources/logo/tarvek.png
//   resources/pic/<model>_pic/0.png (gyroscope pose: standing on a table)
//   resources/pic/<model>_pic/1.png (accelerometer pose: held level)
//   (models: fern2, zen, duo_a, duo_b, orb, orbspan)

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Shared palette.
const QColor kMarkLight(0xE8, 0xE8, 0xE8);   // light strokes on the dark title bar
const QColor kAccent(0xF2, 0x94, 0x1F);      // KIVO orange
const QColor kInk(0x3A, 0x3C, 0x40);         // outline of the pose drawings
const QColor kWordmark(0x2D, 0x2F, 0x33);    // maker wordmark

QString g_root;
int g_failures = 0;

QImage blankImage(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

bool ensureDirFor(const QString &path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

void report(bool ok, const QString &rel)
{
    if (ok) {
        std::printf("wrote %s\n", qPrintable(rel));
    } else {
        std::fprintf(stderr, "kivo-make-assets: cannot write %s\n", qPrintable(rel));
        ++g_failures;
    }
}

void savePng(const QImage &img, const QString &rel)
{
    const QString path = g_root + QLatin1Char('/') + rel;
    bool ok = ensureDirFor(path);
    if (ok) {
        QImageWriter writer(path, "png");
        writer.setQuality(0);   // the png writer maps quality 0 to the strongest deflate level
        ok = writer.write(img.convertToFormat(QImage::Format_ARGB32));
    }
    report(ok, rel);
}

// Qt's ico writer stores one image per file. A multi-size icon is put
// together here: every size is written by Qt on its own, then the directory
// entries are merged into one header with the image offsets moved along.
QByteArray singleIco(const QImage &img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "ico");
    if (!writer.write(img.convertToFormat(QImage::Format_ARGB32)))
        return QByteArray();
    return bytes;
}

// The writer leaves the unused bytes at the end of each transparency-mask row
// as it found them in memory; they are cleared so that the file comes out the
// same on every run. `image` is one icon image: a 40-byte bitmap header,
// 32-bit pixels, then the 1-bit mask with rows padded to 4 bytes.
void clearMaskPadding(QByteArray &image, int w, int h)
{
    const int pixelBytes = w * h * 4;
    const int maskStride = ((w + 31) / 32) * 4;
    const int used = (w + 7) / 8;
    if (image.size() < 40 + pixelBytes + maskStride * h)
        return;
    const uchar *hdr = reinterpret_cast<const uchar *>(image.constData());
    if (qFromLittleEndian<quint32>(hdr) != 40 || qFromLittleEndian<quint16>(hdr + 14) != 32)
        return;
    for (int row = 0; row < h; ++row) {
        char *line = image.data() + 40 + pixelBytes + row * maskStride;
        std::fill(line + used, line + maskStride, '\0');
    }
}

QByteArray mergeIcos(const QVector<QImage> &images)
{
    const int count = images.size();
    const int dirSize = 6 + 16 * count;
    QByteArray header(dirSize, '\0');
    QByteArray data;
    uchar *h = reinterpret_cast<uchar *>(header.data());
    qToLittleEndian<quint16>(0, h);       // reserved
    qToLittleEndian<quint16>(1, h + 2);   // type: icon
    qToLittleEndian<quint16>(quint16(count), h + 4);
    for (int i = 0; i < count; ++i) {
        const QByteArray one = singleIco(images.at(i));
        if (one.size() < 22)
            return QByteArray();
        const uchar *o = reinterpret_cast<const uchar *>(one.constData());
        if (qFromLittleEndian<quint16>(o + 4) != 1)
            return QByteArray();
        const quint32 size = qFromLittleEndian<quint32>(o + 6 + 8);
        const quint32 offset = qFromLittleEndian<quint32>(o + 6 + 12);
        if (offset > quint32(one.size()) || size > quint32(one.size()) - offset)
            return QByteArray();
        uchar *entry = h + 6 + 16 * i;
        std::copy(o + 6, o + 6 + 12, entry);   // width .. bytes in resource
        qToLittleEndian<quint32>(quint32(dirSize + data.size()), entry + 12);
        QByteArray image(one.constData() + offset, int(size));
        clearMaskPadding(image, images.at(i).width(), images.at(i).height());
        data.append(image);
    }
    return header + data;
}

void saveIco(const QVector<QImage> &images, const QString &rel)
{
    const QString path = g_root + QLatin1Char('/') + rel;
    const QByteArray bytes = mergeIcos(images);
    bool ok = !bytes.isEmpty() && ensureDirFor(path);
    if (ok) {
        QFile f(path);
        ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate)
             && f.write(bytes) == bytes.size();
    }
    report(ok, rel);
}

QLinearGradient verticalGradient(qreal y0, qreal y1, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// ---------------------------------------------------------------------------
// Application mark: a lens held in two gimbal rings on a handle.
// The outer ring is open at the bottom where the handle enters, the inner
// (orange) ring is open towards the right: two axes turned against each other.

void paintMark(QPainter &p, qreal size)
{
    const qreal s = size;
    const QPointF c(0.5 * s, 0.43 * s);
    const bool tiny = s < 20;

    const qreal outerR = 0.335 * s;
    const qreal innerR = 0.205 * s;
    const qreal outerW = qMax<qreal>(1.6, 0.075 * s);
    const qreal innerW = qMax<qreal>(1.5, 0.07 * s);

    // Handle: from the inner ring down through the outer ring's opening.
    QPen handle(kMarkLight, qMax<qreal>(2.0, 0.11 * s), Qt::SolidLine, Qt::RoundCap);
    p.setPen(handle);
    p.drawLine(QPointF(c.x(), c.y() + innerR), QPointF(c.x(), 0.93 * s));

    // Outer ring, open at the bottom.
    QPen outer(kMarkLight, outerW, Qt::SolidLine, Qt::RoundCap);
    p.setPen(outer);
    p.setBrush(Qt::NoBrush);
    const QRectF outerRect(c.x() - outerR, c.y() - outerR, 2 * outerR, 2 * outerR);
    const int gapOuter = tiny ? 56 : 50;   // degrees
    p.drawArc(outerRect, (270 + gapOuter / 2) * 16, (360 - gapOuter) * 16);

    // Inner ring in the accent colour, open to the right.
    QPen inner(kAccent, innerW, Qt::SolidLine, Qt::RoundCap);
    p.setPen(inner);
    const QRectF innerRect(c.x() - innerR, c.y() - innerR, 2 * innerR, 2 * innerR);
    p.drawArc(innerRect, 40 * 16, 280 * 16);

    // Lens.
    const qreal lensR = 0.095 * s;
    p.setPen(Qt::NoPen);
    p.setBrush(kMarkLight);
    p.drawEllipse(c, lensR, lensR);
    if (!tiny) {
        p.setBrush(QColor(0x26, 0x28, 0x2B));
        p.drawEllipse(c, lensR * 0.45, lensR * 0.45);
    }
}

// The application icon carries its own dark badge so that it reads on any
// desktop; the title-bar icon is the bare mark on the dark title bar.
QImage drawIcon(int size, bool badge)
{
    QImage img = blankImage(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (badge) {
        const qreal inset = qMax<qreal>(0.5, size * 0.03);
        const QRectF r(inset, inset, size - 2 * inset, size - 2 * inset);
        const qreal radius = size * 0.2;
        p.setPen(QPen(QColor(0x6A, 0x6E, 0x74), qMax<qreal>(1.0, size / 128.0)));
        p.setBrush(verticalGradient(r.top(), r.bottom(), QColor(0x4D, 0x51, 0x57),
                                    QColor(0x1F, 0x21, 0x24)));
        p.drawRoundedRect(r, radius, radius);
        // Mark a little smaller inside the badge.
        const qreal m = size * 0.1;
        p.translate(m, m);
        paintMark(p, size - 2 * m);
    } else {
        paintMark(p, size);
    }
    return img;
}

// ---------------------------------------------------------------------------
// Title-bar buttons. The application style sheet paints the push-button
// gradient under the face, so the faces are opaque and carry the title bar's
// own gradient (#4D4D4D to #292929 over the 30-pixel bar).

enum class Glyph { Minimise, Close };

QImage drawTitleButton(Glyph glyph, bool pressed)
{
    const int w = 40, h = 29;
    QImage img = blankImage(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QColor top(0x4D, 0x4D, 0x4D), bottom(0x2A, 0x2A, 0x2A);
    if (pressed && glyph == Glyph::Close) {
        top = QColor(0xE0, 0x48, 0x3E);
        bottom = QColor(0xB8, 0x25, 0x1D);
    } else if (pressed) {
        top = QColor(0x6A, 0x6A, 0x6A);
        bottom = QColor(0x44, 0x44, 0x44);
    }
    p.fillRect(QRect(0, 0, w, h), verticalGradient(0, h, top, bottom));

    const QColor ink = pressed ? QColor(Qt::white) : QColor(0xCC, 0xCC, 0xCC);
    QPen pen(ink, 2.0, Qt::SolidLine, Qt::SquareCap);
    p.setPen(pen);
    if (glyph == Glyph::Minimise) {
        // A bar in the lower half, on whole pixels so it stays crisp.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRect(14, 17, 12, 2), ink);
    } else {
        const QPointF c(20.0, 14.5);
        const qreal d = 5.0;
        pen.setCapStyle(Qt::RoundCap);
        pen.setWidthF(1.9);
        p.setPen(pen);
        p.drawLine(QPointF(c.x() - d, c.y() - d), QPointF(c.x() + d, c.y() + d));
        p.drawLine(QPointF(c.x() - d, c.y() + d), QPointF(c.x() + d, c.y() - d));
    }
    return img;
}

// Combo-box drop-down arrow: a small filled triangle.
QImage drawDropArrow()
{
    const int w = 10, h = 6;
    QImage img = blankImage(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4D, 0x4D, 0x4D));
    QPolygonF tri;
    tri << QPointF(0.5, 0.5) << QPointF(9.5, 0.5) << QPointF(5.0, 5.7);
    p.drawPolygon(tri);
    return img;
}

// ---------------------------------------------------------------------------
// Maker wordmark "TARVEK", built from strokes: geometric capitals of even
// stroke, flat tops and bottoms, with an orange rule underneath.

struct LetterMetrics {
    qreal cap;      // cap height
    qreal stroke;   // stroke width
};

// Draws one letter with its box's top-left at the painter's origin; returns
// the advance width of the letter box.
qreal paintLetter(QPainter &p, char ch, qreal w, const LetterMetrics &m)
{
    const qreal H = m.cap;
    const qreal s = m.stroke;
    const qreal hs = s / 2;
    p.save();
    p.setClipRect(QRectF(-s, 0, w + 2 * s, H));
    QPen pen(kWordmark, s, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(8);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    auto line = [&](qreal x0, qreal y0, qreal x1, qreal y1) {
        p.drawLine(QPointF(x0, y0), QPointF(x1, y1));
    };
    auto stem = [&](qreal x) { line(x + hs, 0, x + hs, H); };

    switch (ch) {
    case 'T':
        line(0, hs, w, hs);
        line(w / 2, 0, w / 2, H);
        break;
    case 'A': {
        // Legs meet above the cap line; the clip gives the apex a flat top.
        const QPointF apex(w / 2, s * 0.55);
        const QPointF l(s * 0.55, H + s * 0.2), r(w - s * 0.55, H + s * 0.2);
        QPainterPath path;
        path.moveTo(l);
        path.lineTo(apex);
        path.lineTo(r);
        p.drawPath(path);
        const qreal y = H * 0.66;
        const qreal t = (y - apex.y()) / (l.y() - apex.y());
        const qreal xl = apex.x() + (l.x() - apex.x()) * t;
        const qreal xr = apex.x() + (r.x() - apex.x()) * t;
        line(xl, y, xr, y);
        break;
    }
    case 'V': {
        const QPointF vertex(w / 2, H - s * 0.55);
        QPainterPath path;
        path.moveTo(s * 0.55, -s * 0.2);
        path.lineTo(vertex);
        path.lineTo(w - s * 0.55, -s * 0.2);
        p.drawPath(path);
        break;
    }
    case 'R': {
        stem(0);
        const qreal ym = H * 0.56;          // centre line of the bowl's lower bar
        const qreal r = (ym - hs) / 2;      // bowl radius (stroke centre)
        QPainterPath bowl;
        bowl.moveTo(s, hs);
        bowl.lineTo(w - hs - r, hs);
        bowl.arcTo(QRectF(w - hs - 2 * r, hs, 2 * r, 2 * r), 90, -180);
        bowl.lineTo(s, ym);
        p.drawPath(bowl);
        line(w * 0.46, ym, w - hs * 0.6, H + s * 0.3);
        break;
    }
    case 'E':
        stem(0);
        line(0, hs, w, hs);
        line(0, H / 2, w * 0.86, H / 2);
        line(0, H - hs, w, H - hs);
        break;
    case 'K': {
        stem(0);
        const qreal joinY = H * 0.56;
        line(s * 0.9, joinY, w - hs * 0.4, -s * 0.3);
        const qreal sx = s + (w - s) * 0.22;
        const qreal sy = H * 0.40;
        line(sx, sy, w - hs * 0.4, H + s * 0.3);
        break;
    }
    default:
        break;
    }
    p.restore();
    return w;
}

// Letter box widths relative to the cap height.
qreal letterWidth(char ch)
{
    switch (ch) {
    case 'T': return 0.80;
    case 'A': return 0.92;
    case 'R': return 0.74;
    case 'V': return 0.92;
    case 'E': return 0.64;
    case 'K': return 0.74;
    default: return 0.8;
    }
}

// Gap before a letter, relative to the cap height (diagonals get less room).
qreal letterGap(char prev, char ch)
{
    if ((prev == 'T' && ch == 'A') || (prev == 'A' && ch == 'R'))
        return 0.06;
    if (prev == 'R' && ch == 'V')
        return 0.08;
    return 0.15;
}

QImage drawWordmark(int imgW, int imgH, qreal cap, qreal stroke, bool snap)
{
    static const char word[] = "TARVEK";
    const int n = int(sizeof(word)) - 1;

    // Widths first, to centre the word.
    QVector<qreal> widths, gaps;
    qreal total = 0;
    for (int i = 0; i < n; ++i) {
        qreal w = letterWidth(word[i]) * cap;
        qreal g = i == 0 ? 0 : letterGap(word[i - 1], word[i]) * cap;
        if (snap) {
            w = std::round(w);
            g = std::round(g);
        }
        widths << w;
        gaps << g;
        total += w + g;
    }

    const qreal ruleH = snap ? std::round(stroke * 0.5) : stroke * 0.5;
    const qreal ruleGap = snap ? std::round(stroke * 0.6) : stroke * 0.6;
    const qreal blockH = cap + ruleGap + ruleH;
    qreal x = (imgW - total) / 2;
    qreal y = (imgH - blockH) / 2;
    if (snap) {
        x = std::round(x);
        y = std::round(y);
    }

    QImage img = blankImage(imgW, imgH);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const LetterMetrics m{cap, stroke};
    qreal cx = x;
    for (int i = 0; i < n; ++i) {
        cx += gaps[i];
        p.save();
        p.translate(cx, y);
        paintLetter(p, word[i], widths[i], m);
        p.restore();
        cx += widths[i];
    }
    // Orange rule under the word, full width.
    p.fillRect(QRectF(x, y + cap + ruleGap, total, ruleH), kAccent);
    return img;
}

// ---------------------------------------------------------------------------
// Calibration pose pictures: front view of a handheld gimbal, 300 x 260.

struct Model {
    const char *folder;
    QColor accent;
    qreal handleW;
    qreal handleH;
    bool ribbedGrip;    // grip ribs on the handle
    bool squareMotors;  // rounded-square motor housings instead of discs
    qreal camW;         // camera body (or phone) size
    qreal camH;
    bool phone;         // smartphone in a clamp instead of a camera
};

const QColor kBodyFill(0xFF, 0xFF, 0xFF);
const QColor kHandleFill(0xEC, 0xEE, 0xF1);
const QColor kArmFill(0xC8, 0xCD, 0xD3);
const QColor kLensFill(0x4A, 0x4F, 0x56);

// An arm drawn as an outlined tube: a wide dark stroke with a lighter one on top.
void drawArm(QPainter &p, const QPainterPath &path, qreal width)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, width + 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(kArmFill, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

void drawMotor(QPainter &p, const Model &m, QPointF c, qreal r)
{
    p.setPen(QPen(kInk, 2));
    p.setBrush(kBodyFill);
    if (m.squareMotors)
        p.drawRoundedRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), r * 0.35, r * 0.35);
    else
        p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(m.accent);
    const qreal cap = r * 0.5;
    if (m.squareMotors)
        p.drawRoundedRect(QRectF(c.x() - cap, c.y() - cap, 2 * cap, 2 * cap), cap * 0.35, cap * 0.35);
    else
        p.drawEllipse(c, cap, cap);
}

void drawCamera(QPainter &p, const Model &m, QPointF c)
{
    const qreal w = m.camW, h = m.camH;
    const QRectF body(c.x() - w / 2, c.y() - h / 2, w, h);
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kBodyFill);
    if (m.phone) {
        // Phone seen from its back, landscape, with its camera module at the
        // top left; a clamp in the accent colour holds it in the middle.
        p.drawRoundedRect(body, 7, 7);
        const QRectF module(body.left() + 8, body.top() + 7, 22, 22);
        p.setBrush(QColor(0xF3, 0xF4, 0xF6));
        p.drawRoundedRect(module, 6, 6);
        p.setBrush(kLensFill);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(module.left() + 7, module.top() + 7), 3.6, 3.6);
        p.drawEllipse(QPointF(module.left() + 15, module.top() + 15), 3.6, 3.6);
        const QRectF clamp(c.x() - 12, body.top() - 5, 24, h + 10);
        p.setPen(QPen(kInk, 2));
        p.setBrush(m.accent);
        p.drawRoundedRect(clamp, 4, 4);
        return;
    }
    // Viewfinder hump on top, left of centre.
    const QRectF hump(c.x() - w * 0.28, body.top() - 8, w * 0.3, 10);
    p.drawRoundedRect(hump, 3, 3);
    // Body, with the grip marked off at the right.
    p.drawRoundedRect(body, 6, 6);
    p.setPen(QPen(kInk, 1.5));
    p.drawLine(QPointF(body.right() - w * 0.18, body.top() + 4),
               QPointF(body.right() - w * 0.18, body.bottom() - 4));
    // Shutter button on the grip.
    p.setBrush(m.accent);
    p.drawRoundedRect(QRectF(body.right() - w * 0.14, body.top() - 4, w * 0.09, 5), 2, 2);
    // Lens.
    const QPointF lc(c.x() - w * 0.04, c.y() + 1);
    const qreal lr = h * 0.38;
    p.setPen(QPen(kInk, 2));
    p.setBrush(kBodyFill);
    p.drawEllipse(lc, lr, lr);
    p.setBrush(kLensFill);
    p.drawEllipse(lc, lr * 0.68, lr * 0.68);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(lc.x() - lr * 0.22, lc.y() - lr * 0.22), lr * 0.16, lr * 0.16);
}

struct GimbalLayout {
    QRectF handle;
    QRectF yaw;       // yaw motor housing on top of the handle
    QPointF camera;   // camera centre, on the pitch axis
    qreal pitchX;
    qreal rollX;
    qreal rollY;
    qreal armTop;
    qreal plateY;
};

// Geometry of the gimbal with its handle's bottom centre at `base`.
GimbalLayout layoutGimbal(const Model &m, QPointF base)
{
    GimbalLayout g;
    const qreal bx = base.x();
    g.handle = QRectF(bx - m.handleW / 2, base.y() - m.handleH, m.handleW, m.handleH);
    g.yaw = QRectF(bx - 19, g.handle.top() - 15, 38, 16);
    const qreal camCy = g.yaw.top() - 24 - m.camH / 2;
    g.camera = QPointF(bx, camCy);
    g.pitchX = bx - m.camW / 2 - 17;
    g.rollX = bx + m.camW / 2 + 25;
    g.rollY = camCy - 4;
    g.armTop = camCy - m.camH / 2 - 26;
    g.plateY = camCy + m.camH / 2 + 3;
    return g;
}

void drawGimbal(QPainter &p, const Model &m, const GimbalLayout &g)
{
    const qreal bx = g.camera.x();
    const QRectF &handle = g.handle;
    const QRectF &yaw = g.yaw;
    const qreal camCy = g.camera.y();
    const qreal pitchX = g.pitchX, rollX = g.rollX, rollY = g.rollY;
    const qreal armTop = g.armTop, plateY = g.plateY;
    const qreal motorR = m.phone ? 11 : 13;
    const qreal armW = 7;
    const QPointF camC = g.camera;

    // Yaw arm: out of the yaw motor to the right, up to the roll motor.
    QPainterPath yawArm;
    yawArm.moveTo(bx + 10, yaw.center().y());
    yawArm.lineTo(rollX, yaw.center().y());
    yawArm.lineTo(rollX, rollY);
    drawArm(p, yawArm, armW);

    // Roll arm: up from the roll motor, across above the camera, down to the
    // pitch motor at the camera's left.
    QPainterPath rollArm;
    rollArm.moveTo(rollX, rollY);
    rollArm.lineTo(rollX, armTop);
    rollArm.lineTo(pitchX, armTop);
    rollArm.lineTo(pitchX, camCy);
    drawArm(p, rollArm, armW);

    // Pitch bracket: from the pitch motor down and along under the camera.
    QPainterPath plate;
    plate.moveTo(pitchX, camCy);
    plate.lineTo(pitchX, plateY);
    plate.lineTo(bx + m.camW / 2 - 8, plateY);
    drawArm(p, plate, 5);

    drawCamera(p, m, camC);
    drawMotor(p, m, QPointF(rollX, rollY), motorR);
    drawMotor(p, m, QPointF(pitchX, camCy), motorR - 1);

    // Handle with its controls.
    p.setPen(QPen(kInk, 2));
    p.setBrush(kHandleFill);
    p.drawRoundedRect(handle, m.handleW * 0.4, m.handleW * 0.4);
    if (m.ribbedGrip) {
        p.setPen(QPen(QColor(0xA8, 0xAE, 0xB5), 1.5, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 5; ++i) {
            const qreal y = handle.top() + m.handleH * 0.48 + i * 7;
            p.drawLine(QPointF(handle.left() + 6, y), QPointF(handle.right() - 6, y));
        }
    }
    // Joystick and record button.
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kLensFill);
    p.drawEllipse(QPointF(bx, handle.top() + 14), 5.5, 5.5);
    p.setBrush(m.accent);
    p.drawEllipse(QPointF(bx, handle.top() + 29), 4, 4);

    // Yaw motor housing with its accent band.
    p.setPen(QPen(kInk, 2));
    p.setBrush(kBodyFill);
    p.drawRoundedRect(yaw, m.squareMotors ? 3 : 7, m.squareMotors ? 3 : 7);
    p.setPen(Qt::NoPen);
    p.setBrush(m.accent);
    p.drawRect(QRectF(yaw.left() + 4, yaw.center().y() - 1.5, yaw.width() - 8, 3));
}

// Pose 0 symbol: keep still (two upright bars in a ring).
void drawStillSymbol(QPainter &p, QPointF c, const QColor &accent)
{
    p.setPen(QPen(accent, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(c.x() - 6.5, c.y() - 7, 4.5, 14), 1.2, 1.2);
    p.drawRoundedRect(QRectF(c.x() + 2, c.y() - 7, 4.5, 14), 1.2, 1.2);
}

// Pose 1 symbol: spirit level with the bubble in the middle.
void drawLevelSymbol(QPainter &p, QPointF c, const QColor &accent)
{
    const QRectF tube(c.x() - 26, c.y() - 8, 52, 16);
    p.setPen(QPen(accent, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(tube, 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(c, 6.5, 4.2);
    p.setPen(QPen(accent, 1.8));
    p.drawLine(QPointF(c.x() - 10, c.y() - 5), QPointF(c.x() - 10, c.y() + 5));
    p.drawLine(QPointF(c.x() + 10, c.y() - 5), QPointF(c.x() + 10, c.y() + 5));
}

QImage drawPose(const Model &m, int pose)
{
    const int W = 300, H = 260;
    QImage img = blankImage(W, H);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const qreal bx = 150;
    const qreal baseY = 200;
    // The gimbal (and the hand holding it) is drawn a little smaller than its
    // design size, scaled about the bottom of the handle.
    const qreal scale = 0.86;
    const GimbalLayout g = layoutGimbal(m, QPointF(bx, baseY));
    auto enterGimbalFrame = [&]() {
        p.save();
        p.translate(bx, baseY);
        p.scale(scale, scale);
        p.translate(-bx, -baseY);
    };

    if (pose == 0) {
        // Table top in a flat perspective, with its front edge.
        QPolygonF top;
        top << QPointF(34, 214) << QPointF(266, 214) << QPointF(296, 244) << QPointF(4, 244);
        p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(0xEF, 0xE6, 0xD8));
        p.drawPolygon(top);
        p.setBrush(QColor(0xD9, 0xCB, 0xB5));
        p.drawRect(QRectF(4, 244, 292, 10));
        // Shadow under the stand.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 28));
        p.drawEllipse(QPointF(bx, 231), 58, 6);

        // Mini tripod: three legs and a hub under the handle.
        const QPointF hub(bx, baseY + 6);
        const QPointF feet[] = {QPointF(bx - 46, 228), QPointF(bx + 46, 228), QPointF(bx, 234)};
        for (const QPointF &foot : feet) {
            p.setPen(QPen(kInk, 6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(hub, foot);
            p.setPen(QPen(kArmFill, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(hub, foot);
        }
        p.setPen(QPen(kInk, 2));
        p.setBrush(kArmFill);
        p.drawRoundedRect(QRectF(bx - 11, baseY - 2, 22, 10), 3, 3);

        enterGimbalFrame();
        drawGimbal(p, m, g);
        p.restore();
        drawStillSymbol(p, QPointF(34, 34), m.accent);
        return img;
    }

    // Pose 1: held level in one hand. A dashed horizon runs through the
    // camera's axis.
    const qreal horizonY = baseY + (g.camera.y() - baseY) * scale;
    p.setPen(QPen(QColor(0xA0, 0xA6, 0xAE), 1.5, Qt::DashLine));
    p.drawLine(QPointF(8, horizonY), QPointF(W - 8, horizonY));

    enterGimbalFrame();
    const QRectF &handle = g.handle;
    const QColor skin(0xF6, 0xD9, 0xC4);
    const QColor skinLine(0x8C, 0x5E, 0x48);
    const qreal finger = 11.25;
    const qreal gripTop = handle.bottom() - 4 * finger + 1;   // first finger

    // Forearm and palm behind the handle; the fingers are drawn after the
    // gimbal and wrap the handle's front.
    p.setPen(QPen(skinLine, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(skin);
    const qreal gripBottom = gripTop + 4 * finger;
    QPainterPath arm;
    arm.moveTo(handle.left() - 18, gripTop + 16);
    arm.cubicTo(handle.left() - 22, gripBottom + 20, handle.left() - 36, gripBottom + 50,
                handle.left() - 48, gripBottom + 90);
    arm.lineTo(handle.right() + 14, gripBottom + 90);
    arm.cubicTo(handle.right() + 10, gripBottom + 50, handle.right() + 6, gripBottom + 20,
                handle.right() + 4, gripBottom - 4);
    arm.closeSubpath();
    p.drawPath(arm);
    p.drawRoundedRect(QRectF(handle.left() - 22, gripTop - 8, 32, 4 * finger + 14), 12, 12);

    drawGimbal(p, m, g);

    p.setPen(QPen(skinLine, 2));
    p.setBrush(skin);
    const qreal fx0 = handle.left() - 12;
    const qreal fx1 = handle.right() + 9;
    for (int i = 0; i < 4; ++i) {
        // The little finger is a bit shorter.
        const qreal len = (fx1 - fx0) - (i == 3 ? 5 : 0);
        p.drawRoundedRect(QRectF(fx0, gripTop + i * finger, len, finger), 6, 6);
    }
    // Thumb resting up the side of the handle.
    QPainterPath thumb;
    thumb.moveTo(handle.left() - 10, gripTop + 4);
    thumb.cubicTo(handle.left() - 14, gripTop - 8, handle.left() - 7, gripTop - 20,
                  handle.left() + 1, gripTop - 20);
    thumb.cubicTo(handle.left() + 6, gripTop - 20, handle.left() + 6, gripTop - 13,
                  handle.left() + 3, gripTop - 6);
    thumb.lineTo(handle.left() + 2, gripTop + 2);
    p.drawPath(thumb);
    p.restore();

    drawLevelSymbol(p, QPointF(38, 30), m.accent);
    return img;
}

// Gimbal models with their own picture folder.
const Model kModels[] = {
    // folder, accent, handle width and height, grip ribs, square motors,
    // camera width and height, phone
    {"fern2_pic", QColor(0xF2, 0x94, 0x1F), 30, 84, false, false, 84, 46, false},
    {"zen_pic", QColor(0x1E, 0xA3, 0x97), 32, 86, false, false, 100, 54, false},
    {"duo_a_pic", QColor(0x3B, 0x7D, 0xD8), 30, 84, true, true, 88, 48, false},
    {"duo_b_pic", QColor(0x8E, 0x5B, 0xC8), 30, 84, true, true, 98, 52, false},
    {"orb_pic", QColor(0x43, 0xA0, 0x47), 26, 82, false, false, 116, 54, true},
    // OrbSpan: the Orb with a longer, ribbed handle and a wider phone clamp.
    {"orbspan_pic", QColor(0x2E, 0x7D, 0x5B), 28, 96, true, false, 128, 58, true},
};

} // namespace

int main(int argc, char *argv[])
{
    // Nothing is shown on screen: the painting is done on images.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <repository root>\n", argv[0]);
        return 2;
    }
    g_root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QFileInfo(g_root + QStringLiteral("/resources")).isDir()) {
        std::fprintf(stderr, "kivo-make-assets: %s has no resources/ folder\n", qPrintable(g_root));
        return 2;
    }

    // Icons: the application icon in the usual sizes, largest first.
    QVector<QImage> appSizes;
    for (int size : {256, 64, 48, 32, 24, 16})
        appSizes << drawIcon(size, true);
    saveIco(appSizes, QStringLiteral("resources/ico/kivo.ico"));
    saveIco({drawIcon(30, false)}, QStringLiteral("resources/ico/kivo30.ico"));
    // The same icon for the desktop's icon theme, installed with the program.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        savePng(drawIcon(size, true), QStringLiteral("resources/linux/icons/%1x%1/com.tarvek.kivo.Assistant.png").arg(size));

    // Title-bar buttons and the drop-down arrow.
    savePng(drawTitleButton(Glyph::Minimise, false), QStringLiteral("resources/drawable/btn_min.png"));
    savePng(drawTitleButton(Glyph::Minimise, true), QStringLiteral("resources/drawable/btn_min_pressed.png"));
    savePng(drawTitleButton(Glyph::Close, false), QStringLiteral("resources/drawable/btn_close.png"));
    savePng(drawTitleButton(Glyph::Close, true), QStringLiteral("resources/drawable/btn_close_pressed.png"));
    savePng(drawDropArrow(), QStringLiteral("resources/drawable/array_down.png"));

    // Maker logos.
    savePng(drawWordmark(130, 33, 22, 4, true), QStringLiteral("resources/logo/TARVEK logo_33.png"));
    savePng(drawWordmark(300, 90, 56, 10, false), QStringLiteral("resources/logo/tarvek.png"));

    // Calibration pose pictures.
    for (const Model &m : kModels) {
        for (int pose = 0; pose < 2; ++pose) {
            savePng(drawPose(m, pose), QStringLiteral("resources/pic/%1/%2.png")
                                           .arg(QLatin1String(m.folder)).arg(pose));
        }
    }

    return g_failures == 0 ? 0 : 1;
}
