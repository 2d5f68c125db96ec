#include "ui/TextColumns.h"

#include <algorithm>

namespace ui {

bool IsFigure(QStringView field)
{
    field = field.trimmed();
    if (field.startsWith(QLatin1Char('+')) || field.startsWith(QLatin1Char('-')) ||
        field.startsWith(QChar(0x2212)))
        field = field.sliced(1);
    if (field.endsWith(QLatin1Char('%')))
        field.chop(1);
    bool digit = false;
    for (const QChar c : field) {
        if (c.isDigit()) {
            digit = true;
            continue;
        }
        // Group and decimal separators of every region: ',', '.', '\'', blanks.
        const bool separator = c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char('\'') ||
                               c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F);
        if (!separator)
            return false;
    }
    return digit;
}

void AddLineFields(QStringView line, const QFontMetricsF& metrics, std::vector<TextColumn>& columns)
{
    const qreal widestChar = metrics.maxWidth();
    qsizetype start = 0;
    for (size_t index = 0; index < columns.size() && start <= line.size(); ++index) {
        qsizetype tab = line.indexOf(QLatin1Char('\t'), start);
        if (tab < 0)
            tab = line.size();
        const QStringView field = line.sliced(start, tab - start);
        start = tab + 1;
        TextColumn& column = columns[index];
        if (IsFigure(field))
            ++column.figures;
        else if (!field.isEmpty())
            ++column.words;
        // Measuring is dear; a field that cannot be wider than the widest so far is not.
        if (static_cast<qreal>(field.size()) * widestChar > column.widest)
            column.widest = std::max(column.widest, metrics.horizontalAdvance(field.toString()));
    }
}

QList<QTextOption::Tab> ColumnTabs(const std::vector<TextColumn>& columns, qreal gap)
{
    QList<QTextOption::Tab> tabs;
    qreal left = 0;
    for (size_t index = 0; index + 1 < columns.size(); ++index) {
        left += columns[index].widest + gap;
        const TextColumn& next = columns[index + 1];
        // The last column is not measured; its figures line up on the left.
        const bool right = next.figures > next.words && index + 2 < columns.size();
        tabs.append(right ? QTextOption::Tab(left + next.widest, QTextOption::RightTab)
                          : QTextOption::Tab(left, QTextOption::LeftTab));
    }
    return tabs;
}

QList<qreal> ColumnLefts(const std::vector<TextColumn>& columns, qreal gap)
{
    QList<qreal> lefts;
    qreal left = 0;
    for (size_t index = 0; index + 1 < columns.size(); ++index) {
        left += columns[index].widest + gap;
        lefts.append(left);
    }
    return lefts;
}

}  // namespace ui
