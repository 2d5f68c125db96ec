/*
 * Draws a mark as a coloured badge with letters on a transparent square, by one of two routes. At
 * scale 1 MarkImage sets the pixels directly; for any other scale it hands over to ScaledMark,
 * which paints the same glyph tables as vector squares. Each route writes out its own letter
 * positions and colours, so a change to one has to be repeated in the other to keep the badges
 * alike. The badge goes down first, since it would cover the letters.
 */
#include "ui/MarkImages.h"

#include "report/Figures.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace ui {
namespace {

constexpr int kSide = 16;
// Both rows belong to the badge: 5 to 14 is ten rows, which leaves one row of badge above and
// below the letters.
constexpr int kBadgeTop = 5;
constexpr int kBadgeBottom = 14;
constexpr int kLetterTop = 6;  // letters stand on the pixel rows 6 to 13

// One-pixel-stroke letters, eight rows high; 'x' marks a pixel of the letter.
using Glyph = std::array<const char*, 8>;

// No width is stored: the drawing loops run along a row's string to its terminator. With its left
// offset a glyph has to stay within 16 columns; the last letter, at 13, fills 13 and 14.
constexpr Glyph kBigO5 = {".xxx.", "x...x", "x...x", "x...x", "x...x", "x...x", "x...x", ".xxx."};
constexpr Glyph kBigK5 = {"x...x", "x..x.", "x.x..", "xx...", "xx...", "x.x..", "x..x.", "x...x"};
constexpr Glyph kBigO3 = {".x.", "x.x", "x.x", "x.x", "x.x", "x.x", "x.x", ".x."};
constexpr Glyph kSmallV = {"...", "...", "...", "x.x", "x.x", "x.x", "x.x", ".x."};
constexpr Glyph kSmallE = {"...", "...", "...", ".x.", "x.x", "xxx", "x..", ".xx"};
constexpr Glyph kSmallR = {"..", "..", "..", "xx", "x.", "x.", "x.", "x."};

void DrawBadge(QImage& image, QRgb colour)
{
    for (int y = kBadgeTop; y <= kBadgeBottom; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // The four corner pixels stay transparent, which rounds the badge.
            const bool corner = (x == 0 || x == kSide - 1) && (y == kBadgeTop || y == kBadgeBottom);
            if (!corner)
                image.setPixel(x, y, colour);
        }
    }
}

void DrawGlyph(QImage& image, const Glyph& glyph, int left, QRgb colour)
{
    for (int row = 0; row < static_cast<int>(glyph.size()); ++row) {
        for (int col = 0; glyph[row][col] != '\0'; ++col) {
            if (glyph[row][col] == 'x')
                image.setPixel(left + col, kLetterTop + row, colour);
        }
    }
}

// A logical coordinate moved to the nearest edge of the target's pixels: at a fractional scale
// a stroke is one or two pixels wide, but never a blur across three.
qreal Snapped(qreal at, qreal scale) { return std::round(at * scale) / scale; }

// A glyph's pixels as squares on the target's pixels: the letters keep their shapes at any scale.
void AddGlyph(QPainterPath& path, const Glyph& glyph, int left, qreal scale)
{
    for (int row = 0; row < static_cast<int>(glyph.size()); ++row) {
        for (int col = 0; glyph[row][col] != '\0'; ++col) {
            if (glyph[row][col] != 'x')
                continue;
            const qreal x = left + col;
            const qreal y = kLetterTop + row;
            // Both edges are snapped, not the width, so neighbouring squares share an edge without
            // gap or overlap. At scale 1.5 column 1 covers device pixels 2 to 3, and column 2
            // covers 3 to 5.
            path.addRect(QRectF(QPointF(Snapped(x, scale), Snapped(y, scale)),
                                QPointF(Snapped(x + 1, scale), Snapped(y + 1, scale))));
        }
    }
}

QImage ScaledMark(int mark, qreal scale)
{
    // Rounded up so that a fractional size loses no edge: 16 at 1.3 is 20.8, giving 21 pixels.
    const int side = static_cast<int>(std::ceil(kSide * scale));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter is opened, so that all drawing below is in logical coordinates, 0 to
    // 16.
    image.setDevicePixelRatio(scale);
    if (mark != report::kMarkOk && mark != report::kMarkOver)
        return image;
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    const bool ok = mark == report::kMarkOk;
    painter.setBrush(ok ? QColor(0, 246, 52) : QColor(254, 54, 44));
    // A rectangle ends at its edge, not at its last row, hence the + 1: rows 5 to 14 lie between
    // edges 5 and 15.
    const QRectF badge(QPointF(0, Snapped(kBadgeTop, scale)),
                       QPointF(kSide, Snapped(kBadgeBottom + 1, scale)));
    // Only the badge's rounded corners are smoothed; the letters lie on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawRoundedRect(badge, 1.0, 1.0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath letters;
    letters.setFillRule(Qt::WindingFill);
    if (ok) {
        AddGlyph(letters, kBigO5, 2, scale);
        AddGlyph(letters, kBigK5, 9, scale);
    } else {
        AddGlyph(letters, kBigO3, 1, scale);
        AddGlyph(letters, kSmallV, 5, scale);
        AddGlyph(letters, kSmallE, 9, scale);
        AddGlyph(letters, kSmallR, 13, scale);
    }
    painter.setBrush(ok ? QColor(7, 1, 255) : QColor(255, 255, 255));
    // Merges the touching squares into one outline before it is filled.
    painter.drawPath(letters.simplified());
    return image;
}

}  // namespace

QImage MarkImage(int mark, qreal scale)
{
    if (scale != 1.0)
        return ScaledMark(mark, scale);
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels; for an unknown mark this fill is the whole result.
    image.fill(Qt::transparent);
    if (mark == report::kMarkOk) {
        const QRgb blue = qRgb(7, 1, 255);
        DrawBadge(image, qRgb(0, 246, 52));
        DrawGlyph(image, kBigO5, 2, blue);
        DrawGlyph(image, kBigK5, 9, blue);
    } else if (mark == report::kMarkOver) {
        const QRgb white = qRgb(255, 255, 255);
        DrawBadge(image, qRgb(254, 54, 44));
        DrawGlyph(image, kBigO3, 1, white);
        DrawGlyph(image, kSmallV, 5, white);
        DrawGlyph(image, kSmallE, 9, white);
        DrawGlyph(image, kSmallR, 13, white);
    }
    return image;
}

}  // namespace ui
