/*
 * Turns integers into grouped decimal text and reads such text back, using the regional separators
 * in both directions. Writing scales the value to one rounded integer in 128 bits and then splits
 * it into whole and decimal digits, so no floating point is involved. Reading trims, drops the
 * group separators and accepts nothing but a signed integer.
 */
#include "report/NumberText.h"

#include "platform/PlatformError.h"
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
    // Negating in the unsigned type also works for the smallest int64_t, whose magnitude does not
    // fit the signed one.
    const U128 magnitude =
        value < 0 ? U128(0) - U128(static_cast<__int128>(value)) : U128(static_cast<uint64_t>(value));
    const U128 scaled = magnitude * PowerOfTen(decimals);
    U128 quotient = scaled >> shift;
    if (shift > 0) {
        // The remainder is compared with half the divisor. For 1536 with shift 10 and no decimals
        // the quotient is 1 and the remainder 512, exactly half, so the result is 2. A shift of 0
        // has no half and is skipped.
        const U128 remainder = scaled - (quotient << shift);
        if (remainder >= (U128(1) << (shift - 1)))
            ++quotient;
    }
    return quotient;
}

QString Digits(U128 value, int minimumLength)
{
    QString digits;
    // Runs at least once, so zero gives "0" and not an empty text.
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
        // Counts from the right: the seven digits 1234567 get a separator before indexes 1 and 4,
        // giving 1,234,567.
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}

}  // namespace

QString GroupedNumberText(int64_t value, int shift, int width, int decimals)
{
    const platform::RegionalSettings& regional = platform::Regional();
    const U128 rounded = RoundedScaledMagnitude(value, shift, decimals);
    const U128 unit = PowerOfTen(decimals);

    QString text = Grouped(Digits(rounded / unit, 1), regional.thousandsSeparator);
    // The padding keeps leading zeros of the fraction: 1205 with two decimals splits into 12 and
    // 05.
    if (decimals > 0)
        text += regional.decimalSeparator + Digits(rounded % unit, decimals);
    if (value < 0 && rounded != 0)
        text.prepend(QLatin1Char('-'));
    if (text.size() < width)
        text.prepend(QString(width - text.size(), QLatin1Char(' ')));
    return text;
}

QString WithoutGroupSeparators(QString text)
{
    const platform::RegionalSettings& regional = platform::Regional();
    if (!regional.thousandsSeparator.isEmpty())
        text.remove(regional.thousandsSeparator);
    // Cells written under a comma-grouping locale read back after a change to another one.
    if (regional.decimalSeparator != QLatin1String(","))
        text.remove(QLatin1Char(','));
    return text;
}

QString TrimCell(const QString& cell)
{
    const auto blankOrControl = [](QChar c) { return c.unicode() <= 32; };
    qsizetype begin = 0;
    qsizetype end = cell.size();
    while (begin < end && blankOrControl(cell.at(begin)))
        ++begin;
    while (end > begin && blankOrControl(cell.at(end - 1)))
        --end;
    return cell.mid(begin, end - begin);
}

int64_t ReadFigure(const QString& text)
{
    const QString bare = WithoutGroupSeparators(TrimCell(text));

    // An optional sign, then decimal digits only; toLongLong() alone would forgive blanks.
    const qsizetype firstDigit =
        bare.startsWith(QLatin1Char('-')) || bare.startsWith(QLatin1Char('+')) ? 1 : 0;
    // A lone sign or an empty text has no digit and is refused here.
    bool ok = bare.size() > firstDigit;
    for (qsizetype i = firstDigit; ok && i < bare.size(); ++i)
        ok = bare.at(i) >= QLatin1Char('0') && bare.at(i) <= QLatin1Char('9');
    // The conversion clears ok when the digits overflow 64 bits, which ends in the same exception.
    const qlonglong value = ok ? bare.toLongLong(&ok, 10) : 0;
    if (!ok)
        throw platform::PlatformError(platform::NotAnIntegerText(bare));
    return static_cast<int64_t>(value);
}

}  // namespace report
