#pragma once
// The user's regional settings: separators, the short date and long time formats, and the
// two text comparisons (names: case-sensitive; file lists and KB cells: ignoring case).
// Read from QLocale::system() at first use and again on Reload() (the main window calls it
// on QEvent::LocaleChange). Tests pin a locale with SetRegionalLocale().
#include <QCollatorSortKey>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace platform {

struct RegionalSettings {
    QLocale locale;
    QString thousandsSeparator;  // may be empty; one character in practice
    QString decimalSeparator;
    QString shortDateFormat;  // e.g. "yyyy/MM/dd" for ja_JP
    QString longTimeFormat;   // the short time format with seconds after the minutes
};

const RegionalSettings& Regional();

// Re-reads QLocale::system() (unless a locale was pinned).
void ReloadRegional();

// Pins the settings to `locale` (tests); ClearRegionalLocale() goes back to the system's.
void SetRegionalLocale(const QLocale& locale);
void ClearRegionalLocale();
// Test seam: stands `locale` in for the system's settings from the next ReloadRegional() on,
// as a change of the system's settings does; the settings in use stay until then.
void PinSystemLocale(const QLocale& locale);

// Builds the long time format from a short one: "H:mm" -> "H:mm:ss", "h:mm AP" -> "h:mm:ss AP".
QString LongTimeFormatFrom(const QString& shortTimeFormat);

// Date-and-time text: the short date; then, unless hours, minutes and seconds are all 0,
// one blank and the long time. Milliseconds are not looked at.
QString DateTimeText(const QDateTime& local);
// Its two halves: the date in the short date format, the time in the long time format.
QString ShortDateText(QDate date);
QString LongTimeText(QTime time);

// Locale comparisons. Both return <0, 0, >0.
int CompareNames(const QString& a, const QString& b);         // case-sensitive collation
int CompareIgnoringCase(const QString& a, const QString& b);  // case-insensitive collation

// The sort key of the name comparison, for sorting many names: each is collated once, and
// comparing two keys is a byte comparison.
QCollatorSortKey NameSortKey(const QString& text);
// The same for the case-insensitive comparison; usable only where
// IgnoringCaseSortKeysAgree(): in the C locale the keys do not ignore case.
QCollatorSortKey IgnoringCaseSortKey(const QString& text);
bool IgnoringCaseSortKeysAgree();

}  // namespace platform
