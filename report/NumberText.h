#pragma once
// Grouped number text, the form of every figure of the folder table and of the selection
// totals, and the plain form in which the result list writes them. Figures are made from the
// numbers whenever they are shown or written, in the regional settings in force then; no
// figure is read back from its text.
#include <QString>
#include <cstdint>

namespace report {

// The exact quotient value / 2^shift, rounded to `decimals` places with halves away from
// zero; the integer digits grouped in threes with the regional thousands separator, the
// regional decimal separator before the decimals; blanks on the left up to `width`
// characters, a longer text written whole. A negative value that rounds to zero has no sign.
// shift: 0..62, decimals: 0..9.
QString GroupedNumberText(int64_t value, int shift, int width, int decimals);

// The same quotient, rounded alike, without thousands separators and without padding: the
// result list's form ("1234567", "0.13" or "0,13" by the regional decimal separator).
QString PlainNumberText(int64_t value, int shift, int decimals);

// `text` without the regional thousands separator (whatever character it is) and without ","
// unless "," is the regional decimal separator; the decimal separator always stays. For
// numbers a person types.
QString WithoutGroupSeparators(QString text);

}  // namespace report
