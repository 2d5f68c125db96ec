/*
 * Keeps one process-wide copy of the locale's separators, formats and two collators, and formats
 * dates and times and compares texts from it. The first use fills it from the pinned locale, or
 * from the system's when none is pinned; after that only ReloadRegional(), SetRegionalLocale() and
 * ClearRegionalLocale() refresh it. Nothing here locks, so a reload must not run while another
 * thread is reading.
 */
#include "platform/Regional.h"

#include <QCollator>
#include <QRegularExpression>
#include <optional>

namespace platform {
namespace {

std::optional<QLocale>& PinnedLocale()
{
    static std::optional<QLocale> pinned;
    return pinned;
}

struct State {
    RegionalSettings settings;
    QCollator caseSensitive;
    QCollator caseInsensitive;
    bool loaded = false;
};

State& TheState()
{
    static State state;
    return state;
}

// Rebuilds the settings and both collators together, so that formats and comparisons follow the
// same locale.
void Load(State& s)
{
    const QLocale locale = PinnedLocale() ? *PinnedLocale() : QLocale::system();
    RegionalSettings& r = s.settings;
    r.locale = locale;
    r.thousandsSeparator = locale.groupSeparator();
    r.decimalSeparator = locale.decimalPoint();
    r.shortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    r.longTimeFormat = LongTimeFormatFrom(locale.timeFormat(QLocale::ShortFormat));
    s.caseSensitive = QCollator(locale);
    s.caseSensitive.setCaseSensitivity(Qt::CaseSensitive);
    s.caseInsensitive = QCollator(locale);
    s.caseInsensitive.setCaseSensitivity(Qt::CaseInsensitive);
    s.loaded = true;
}

State& Loaded()
{
    State& s = TheState();
    if (!s.loaded)
        Load(s);
    return s;
}

}  // namespace

const RegionalSettings& Regional() { return Loaded().settings; }

// Overwrites the state in place: a reference got from Regional() earlier shows the new values.
void ReloadRegional() { Load(TheState()); }

void SetRegionalLocale(const QLocale& locale)
{
    PinSystemLocale(locale);
    Load(TheState());
}

// Leaves loaded settings alone; before the first use, though, the pin already decides what gets
// loaded.
void PinSystemLocale(const QLocale& locale) { PinnedLocale() = locale; }

void ClearRegionalLocale()
{
    PinnedLocale().reset();
    Load(TheState());
}

QString LongTimeFormatFrom(const QString& shortTimeFormat)
{
    if (shortTimeFormat.contains(QLatin1Char('s')))
        return shortTimeFormat;
    // Put ":ss" (with the separator the format already uses) right after the minutes.
    static const QRegularExpression minutes(QStringLiteral("([^Hhm]?)(mm?)"));
    // In "h:mm AP" the match is ":mm", ending at 4, so ":ss" goes in there: "h:mm:ss AP".
    const QRegularExpressionMatch m = minutes.match(shortTimeFormat);
    if (!m.hasMatch())
        return shortTimeFormat;
    QString separator = m.captured(1);
    // "Hmm" has nothing before its minutes and becomes "Hmm:ss"; a letter there does not count as
    // a separator either.
    if (separator.isEmpty() || separator.at(0).isLetter())
        separator = QStringLiteral(":");
    QString out = shortTimeFormat;
    out.insert(m.capturedEnd(2), separator + QStringLiteral("ss"));
    return out;
}

QString DateTimeText(const QDateTime& local)
{
    const QTime t = local.time();
    QString text = ShortDateText(local.date());
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0)
        text += QLatin1Char(' ') + LongTimeText(t);
    return text;
}

QString ShortDateText(QDate date)
{
    const RegionalSettings& r = Regional();
    return r.locale.toString(date, r.shortDateFormat);
}

QString LongTimeText(QTime time)
{
    const RegionalSettings& r = Regional();
    return r.locale.toString(time, r.longTimeFormat);
}

int CompareNames(const QString& a, const QString& b) { return Loaded().caseSensitive.compare(a, b); }

int CompareIgnoringCase(const QString& a, const QString& b) { return Loaded().caseInsensitive.compare(a, b); }

// Keys made before a reload to another locale must not be compared with keys made after it.
QCollatorSortKey NameSortKey(const QString& text) { return Loaded().caseSensitive.sortKey(text); }

QCollatorSortKey IgnoringCaseSortKey(const QString& text) { return Loaded().caseInsensitive.sortKey(text); }

// Qt collates the C locale without ICU: its comparison folds case, its sort key is the text.
bool IgnoringCaseSortKeysAgree() { return Loaded().settings.locale.language() != QLocale::C; }

}  // namespace platform
