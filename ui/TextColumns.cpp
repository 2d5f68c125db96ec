#include "ui/TextColumns.h"

#include "ui/LineView.h"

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
    // Separators alone are no figure, so "-" or "," gives false; their grouping is not checked.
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

bool IsFigureColumn(const TextColumn& column) { return column.figures > column.words; }

QList<QTextOption::Tab> ColumnTabs(const std::vector<TextColumn>& columns, qreal gap)
{
    QList<QTextOption::Tab> tabs;
    qreal left = 0;
    for (size_t index = 0; index + 1 < columns.size(); ++index) {
        left += columns[index].widest + gap;
        const TextColumn& next = columns[index + 1];
        const bool right = IsFigureColumn(next);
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

// One stop per column of the lines with tabs (see TextColumns.h), two blanks between columns;
// a text without tabs has the default stops. Only lines with a tab are decoded, so a long file
// list costs one scan of its bytes. Tabbed lines are laid out at least as wide as every column
// but the last, with room for some of the last (a path); narrower, the view scrolls sideways
// with the lines whole rather than break a row's figures away from their columns.
qreal SetColumnStops(LineView& view)
{
    constexpr qreal kDefaultTabStop = 80;  // Qt's own
    constexpr int kLeastLastColumn = 20;   // characters of the last column in view at the least
    qsizetype columnCount = 0;
    for (qsizetype line = 0; line < view.lineCount(); ++line)
        columnCount = std::max(columnCount, view.lineBytes(line).count('\t') + 1);
    if (columnCount < 2) {
        view.setTabs({}, kDefaultTabStop);
        return 0;
    }
    const QFontMetricsF metrics(view.font());
    std::vector<TextColumn> columns(static_cast<size_t>(columnCount));
    for (qsizetype line = 0; line < view.lineCount(); ++line) {
        if (view.lineBytes(line).contains('\t'))
            AddLineFields(view.lineText(line), metrics, columns);
    }
    const qreal gap = 2 * metrics.horizontalAdvance(QLatin1Char(' '));
    const QList<qreal> lefts = ColumnLefts(columns, gap);
    const qreal last = columns.back().widest;
    // Figures in the last column (a history's newest list) end at its right edge: all of it.
    const qreal lastRoom =
        IsFigureColumn(columns.back()) ? last : std::min(last, kLeastLastColumn * metrics.averageCharWidth());
    view.setTabs(ColumnTabs(columns, gap), kDefaultTabStop, lefts, lefts.back() + lastRoom,
                 lefts.back() + last);
    return lefts.back() + last;
}

}  // namespace ui
