/*
 * Turns integers into decimal text scaled by a power of two, using integer arithmetic alone so
 * that no figure suffers floating-point error. Both public formatters pass through NumberText,
 * which rounds first, then splits, groups, signs and pads; they differ in grouping and padding.
 * The regional separators are fetched at each call, so a changed setting takes effect with the
 * next figure.
 */
#include "report/NumberText.h"

#include "platform/Regional.h"

namespace report {
namespace {

using U128 = unsigned __int128;

U128 PowerOfTen(int exponent)
{
    U128 p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

// |value| * 10^decimals / 2^shift, rounded half away from zero on the magnitude. The largest
// product, 2^63 * 10^9, fits easily in 128 bits, so the rounding is exact.
U128 RoundedScaledMagnitude(int64_t value, int shift, int decimals)
{
    // Negating in 128 bits keeps the lowest int64_t valid: its magnitude, 2^63, has no int64_t
    // form.
    const U128 magnitude =
        value < 0 ? U128(0) - U128(static_cast<__int128>(value)) : U128(static_cast<uint64_t>(value));
    const U128 scaled = magnitude * PowerOfTen(decimals);
    U128 quotient = scaled >> shift;
    // Without a shift there is no remainder, and shift - 1 would be an invalid shift count. For
    // 1536 with shift 10 and no decimals, the quotient is 1 and the remainder 512 is exactly half,
    // giving 2.
    if (shift > 0) {
        const U128 remainder = scaled - (quotient << shift);
        if (remainder >= (U128(1) << (shift - 1)))
            ++quotient;
    }
    return quotient;
}

QString Digits(U128 value, int minimumLength)
{
    QString digits;
    // The body runs once even for 0, which gives "0" and not an empty text.
    do {
        digits.prepend(QLatin1Char(static_cast<char>('0' + static_cast<int>(value % 10))));
        value /= 10;
    } while (value != 0);
    while (digits.size() < minimumLength)
        digits.prepend(QLatin1Char('0'));
    return digits;
}

QString Grouped(const QString& digits, const QString& separator)
{
    if (separator.isEmpty())
        return digits;
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counts from the right: "1234567" gets separators before the 2 and the 5. The test i > 0
        // keeps "123" from starting with one.
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}

// The number text with the given separators; `width` 0 pads nothing.
QString NumberText(int64_t value, int shift, int width, int decimals, const QString& thousands,
                   const QString& decimalPoint)
{
    // Rounding before the split lets a carry reach the integer part: 1023 with shift 10 and 2
    // decimals rounds to 100 hundredths and is written 1.00.
    const U128 rounded = RoundedScaledMagnitude(value, shift, decimals);
    const U128 unit = PowerOfTen(decimals);

    QString text = Grouped(Digits(rounded / unit, 1), thousands);
    // The fraction is padded with zeros to its full length, so 5 hundredths become "05".
    if (decimals > 0)
        text += decimalPoint + Digits(rounded % unit, decimals);
    if (value < 0 && rounded != 0)
        text.prepend(QLatin1Char('-'));
    // The width includes sign and separators, so padding comes last.
    if (text.size() < width)
        text.prepend(QString(width - text.size(), QLatin1Char(' ')));
    return text;
}

}  // namespace

QString GroupedNumberText(int64_t value, int shift, int width, int decimals)
{
    const platform::RegionalSettings& regional = platform::Regional();
    return NumberText(value, shift, width, decimals, regional.thousandsSeparator, regional.decimalSeparator);
}

QString PlainNumberText(int64_t value, int shift, int decimals)
{
    return NumberText(value, shift, 0, decimals, {}, platform::Regional().decimalSeparator);
}

QString WithoutGroupSeparators(QString text)
{
    const platform::RegionalSettings& regional = platform::Regional();
    // The regional separator goes first, then stray commas: with '.' grouping and ',' as decimal
    // separator, "1.234,5" becomes "1234,5".
    if (!regional.thousandsSeparator.isEmpty())
        text.remove(regional.thousandsSeparator);
    // Numbers typed as a comma-grouping locale writes them read after a change to another one.
    if (regional.decimalSeparator != QLatin1String(","))
        text.remove(QLatin1Char(','));
    return text;
}

}  // namespace report
