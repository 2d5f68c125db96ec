/*
 * Cuts by whole characters from the left, keeping a surrogate pair together.
 */
#include "platform/TerminalLine.h"

namespace platform {

QString FitColumns(const QString& text, int columns)
{
    int used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair = text[end].isHighSurrogate() && end + 1 < text.size();
        const int width = text[end].unicode() < 0x80 ? 1 : 2;
        // With 4 columns, "abcé" gives "abc": 3 + 2 is over 4.
        if (used + width > columns)
            break;
        used += width;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

}  // namespace platform
