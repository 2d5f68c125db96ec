#pragma once
// Grouped number text, the form of every figure of the folder table and of the selection
// totals, and the reading of such a figure back into a number.
#include <QString>
#include <cstdint>

namespace report {

// The exact quotient value / 2^shift, rounded to `decimals` places with halves away from
// zero; the integer digits grouped in threes with the regional thousands separator, the
// regional decimal separator before the decimals; blanks on the left up to `width`
// characters, a longer text written whole. A negative value that rounds to zero has no sign.
// shift: 0..62, decimals: 0..9.
QString GroupedNumberText(int64_t value, int shift, int width, int decimals);

// Codes 0 to 32 (blanks and control characters) removed at both ends: a cell as it is read
// back and as the result list writes it.
QString TrimCell(const QString& cell);

// `text` without the regional thousands separator (whatever character it is) and without ","
// unless "," is the regional decimal separator; the decimal separator always stays.
QString WithoutGroupSeparators(QString text);

// Reads a figure back: trimmed (TrimCell), the thousands
// separators removed (WithoutGroupSeparators), the rest converted to a signed 64-bit integer.
// Throws platform::PlatformError ("'%s' is not a valid integer value") when it is not one.
int64_t ReadFigure(const QString& text);

}  // namespace report
