#include "ui/MarkImages.h"

#include "report/Figures.h"

#include <array>

namespace ui {
namespace {

constexpr int kSide = 16;
constexpr int kBadgeTop = 5;
constexpr int kBadgeBottom = 14;
constexpr int kLetterTop = 6;  // letters stand on the pixel rows 6 to 13

// One-pixel-stroke letters, eight rows high; 'x' marks a pixel of the letter.
using Glyph = std::array<const char*, 8>;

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

}  // namespace

QImage MarkImage(int mark)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32);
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
