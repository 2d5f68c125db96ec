#include "ui/FolderTable.h"

#include "measure/DirSearch.h"
#include "platform/DisplayName.h"
#include "platform/Regional.h"
#include "report/NameOrder.h"
#include "report/ResultList.h"
#include "ui/MarkImages.h"

#include <QAccessible>
#include <QHeaderView>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>

#include <cmath>
#include <limits>

namespace ui {
namespace {

constexpr std::array<qreal, 7> kMarkScales = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

const std::array<QString, kColumnCount>& Headers()
{
    static const std::array<QString, kColumnCount> headers = {
        QStringLiteral("フォルダ"), QStringLiteral("Bytes"), QStringLiteral("KB"),
        QStringLiteral("MB"),       QStringLiteral("GB"),    QStringLiteral("ファイル数")};
    return headers;
}

// Column 0 is the name, so the figure of column c is found in cells[c - 1].
constexpr int kFirstFigureColumn = 1;

// A logical x coordinate moved to the nearest device pixel's edge, so that a bar's ends are
// sharp at fractional scales too.
qreal OnDevicePixel(qreal x, qreal scale) { return std::round(x * scale) / scale; }

// The grid lines between the cells, as a report view with grid lines draws them, and behind a
// counted row's figures its share bar: one bar across the five figure columns, as long against
// their width as the row's bytes are against the largest row's.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(QTreeView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() >= kFirstFigureColumn)
            paintFigure(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
        // Drawn after the cell, since the cell's background would otherwise cover the lines; they
        // lie on its last pixel row and column.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

private:
    // Background, bar, then the text, so that the bar never covers a digit.
    void paintFigure(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QStyle* style = view_->style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, view_);
        paintBar(painter, cell, index);
        // The same margins as the style keeps in the other cells.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
        const QRect textRect =
            style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view_).adjusted(margin, 0, -margin, 0);
        const bool selected = (cell.state & QStyle::State_Selected) != 0;
        const QPalette::ColorGroup group =
            (cell.state & QStyle::State_Active) != 0 ? QPalette::Active : QPalette::Inactive;
        const auto* rows = static_cast<const FolderTableModel*>(index.model());
        const FolderRow& row = rows->row(index.row());
        QColor pen = cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        if (row.count && !rows->isCurrent(row)) {
            // Figures of an earlier pass are greyed, as a disabled control's text is.
            pen = selected ? pen : cell.palette.color(QPalette::Disabled, QPalette::Text);
            if (selected)
                pen.setAlphaF(0.6F);
        }
        painter->save();
        painter->setPen(pen);
        painter->drawText(textRect, static_cast<int>(cell.displayAlignment),
                          cell.fontMetrics.elidedText(cell.text, Qt::ElideLeft, textRect.width()));
        painter->restore();
    }

    void paintBar(QPainter* painter, const QStyleOptionViewItem& cell, const QModelIndex& index) const
    {
        const auto* rows = static_cast<const FolderTableModel*>(index.model());
        const int percent = SharePercent(rows->shareBytes(rows->row(index.row())), rows->largestBytes());
        if (percent <= 0)
            return;
        const QHeaderView* header = view_->header();
        const int spanLeft = header->sectionViewportPosition(kFirstFigureColumn);
        const int spanRight =
            header->sectionViewportPosition(kColumnCount - 1) + header->sectionSize(kColumnCount - 1);
        const qreal scale = painter->device()->devicePixelRatioF();
        const qreal barRight = OnDevicePixel(spanLeft + (spanRight - spanLeft) * percent / 100.0, scale);
        const QRectF bar(QPointF(spanLeft, cell.rect.top() + 2), QPointF(barRight, cell.rect.bottom() - 1));
        const QRectF piece = bar.intersected(QRectF(cell.rect));
        if (piece.isEmpty())
            return;
        // A tint of the text's own colour keeps the digits legible on light and dark palettes,
        // selected or not.
        const bool selected = (cell.state & QStyle::State_Selected) != 0;
        QColor tint = cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight);
        tint.setAlphaF(selected ? 0.3F : 0.35F);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(piece, tint);
        painter->restore();
    }

    QTreeView* view_;
};

bool Partial(const FolderRow& row) { return row.count && !row.count->totals.whole(); }

// The name as the cell shows it, with the sign of a count that is not the whole tree's, that of an earlier
// pass's figures, and that of a new row or of one whose folder was gone.
QString ShownName(const FolderRow& row, bool earlier)
{
    QString name = row.display;
    if (Partial(row))
        name += QString::fromUtf16(kUnreadableSign);
    if (earlier)
        name += QString::fromUtf16(kEarlierSign);
    if (row.appeared)
        name += QString::fromUtf16(kNewSign);
    if (row.gone)
        name += QString::fromUtf16(kGoneSign);
    return name;
}

QString JoinedTips(const QString& first, const QString& second)
{
    if (first.isEmpty() || second.isEmpty())
        return first + second;
    return first + QLatin1Char('\n') + second;
}

}  // namespace

report::RowFigures FiguresOf(const RowCount& count, bool onDisk)
{
    return {count.totals.bytes(onDisk), count.totals.files, count.totals.whole()};
}

int SharePercent(int64_t bytes, int64_t whole)
{
    if (bytes < 0 || whole <= 0)
        return -1;
    return static_cast<int>(std::llround(100.0 * static_cast<double>(bytes) / static_cast<double>(whole)));
}

// ---------------------------------------------------------------------------------------------
// FolderTableModel

FolderTableModel::FolderTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The same picture in every mode: a selected row keeps its mark's true colours. One picture
    // for each common scale, so that none is drawn stretched.
    for (int mark = 0; mark < static_cast<int>(markIcons_.size()); ++mark) {
        QIcon& icon = markIcons_[static_cast<size_t>(mark)];
        for (const qreal scale : kMarkScales) {
            const QPixmap picture = QPixmap::fromImage(MarkImage(mark, scale));
            icon.addPixmap(picture, QIcon::Normal);
            icon.addPixmap(picture, QIcon::Selected);
        }
    }
}

int FolderTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children. The tree view does ask for them, and any
    // other answer would give each row a copy of the table below it.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FolderTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant FolderTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FolderRow& r = rows_[static_cast<size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return ShownName(r, r.count && !isCurrent(r));
        return figureText(r, column - 1);
    case Qt::AccessibleTextRole:
        return column == 0 ? nameCellSpeech(r) : figureSpeech(r, column - 1);
    case Qt::ToolTipRole: {
        const QString unreadable =
            column == 0 && Partial(r) ? report::PartialTip(r.count->totals) : QString();
        const QString tip = JoinedTips(unreadable, JoinedTips(earlierTip(r), stateTip(r)));
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::DecorationRole:
        if (column == 0 && r.mark >= 0 && r.mark < static_cast<int>(markIcons_.size()))
            return markIcons_[static_cast<size_t>(r.mark)];
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(column == 0 ? Qt::AlignLeft : Qt::AlignRight) |
                                   Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant FolderTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return Headers()[static_cast<size_t>(section)];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(section == 0 ? Qt::AlignLeft : Qt::AlignRight) |
                                   Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && section == 1 + report::kBytesCell)
        return QString::fromUtf16(kShareMeaning);
    return {};
}

QString FolderTableModel::figureText(const FolderRow& row, int cell) const
{
    const std::optional<report::RowFigures> figures = shownFigures(row);
    return figures ? report::FigureText(figures->bytes, figures->files, cell) : QString();
}

std::optional<report::RowFigures> FolderTableModel::shownFigures(const FolderRow& row) const
{
    if (!row.count)
        return std::nullopt;
    return FiguresOf(*row.count, lastPass_.onDisk);
}

report::FigureCells FolderTableModel::shownCells(const FolderRow& row) const
{
    const std::optional<report::RowFigures> figures = shownFigures(row);
    return figures ? report::FigureTexts(figures->bytes, figures->files) : report::FigureCells{};
}

// The figure without the blanks that align it on screen; the Bytes cell with the row's share.
QString FolderTableModel::figureSpeech(const FolderRow& row, int cell) const
{
    QString speech = figureText(row, cell).trimmed();
    const int share = SharePercent(shareBytes(row), sum_);
    if (cell == report::kBytesCell && share >= 0)
        speech = QStringLiteral("%1 (%2%)").arg(speech).arg(share);
    if (!speech.isEmpty() && !isCurrent(row))
        speech += QStringLiteral("（前回の集計）");
    return speech;
}

QString FolderTableModel::nameCellSpeech(const FolderRow& row) const
{
    const bool earlier = row.count && !isCurrent(row);
    QString speech = ShownName(row, earlier);
    if (row.mark == report::kMarkOk)
        speech.prepend(QStringLiteral("OK "));
    else if (row.mark == report::kMarkOver)
        speech.prepend(QStringLiteral("Over "));
    // What the tooltip shows of a partial row is heard too.
    if (Partial(row))
        speech += QLatin1Char(' ') +
                  report::PartialTip(row.count->totals).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (earlier)
        speech += QLatin1Char(' ') + earlierTip(row);
    if (const QString state = stateTip(row); !state.isEmpty())
        speech += QLatin1Char(' ') + state;
    return speech;
}

std::optional<int64_t> FolderTableModel::figureValue(int position, int column) const
{
    const std::optional<report::RowFigures> figures = shownFigures(row(position));
    if (!figures)
        return std::nullopt;
    return column == kColumnCount - 1 ? figures->files : figures->bytes;
}

std::optional<report::RowFigures> FolderTableModel::currentFigures(int position) const
{
    const FolderRow& r = row(position);
    if (!isCurrent(r))
        return std::nullopt;
    return FiguresOf(*r.count, lastPass_.onDisk);
}

QString FolderTableModel::earlierTip(const FolderRow& row) const
{
    if (!row.count || isCurrent(row))
        return {};
    return QStringLiteral("前回の集計（%1、%2）：今回の集計では数えていません")
        .arg(QString::fromUtf8(report::MeasureName(lastPass_.onDisk)),
             platform::DateTimeText(row.count->pass.started));
}

QString FolderTableModel::stateTip(const FolderRow& row)
{
    if (row.gone)
        return QStringLiteral("フォルダが見つかりません：数える前に削除されたか移されました");
    if (row.appeared)
        return QStringLiteral("新しいフォルダ：一覧の後に作られ、まだ数えていません");
    return {};
}

int64_t FolderTableModel::shareBytes(const FolderRow& row) const
{
    return isCurrent(row) ? row.count->totals.bytes(lastPass_.onDisk) : -1;
}

int FolderTableModel::positionOf(quint64 id) const
{
    // Valid ids run from firstId_ up to, but not including, nextId_. When rows 10 to 14 have been
    // removed, both stand at 15, so a caller still holding 12 gets -1 and not a row of the next
    // folder.
    if (id < firstId_ || id >= nextId_)
        return -1;
    return positions_[static_cast<size_t>(id - firstId_)];
}

void FolderTableModel::removeAllRows()
{
    beginResetModel();
    rows_.clear();
    positions_.clear();
    firstId_ = nextId_;
    ++generation_;
    largest_ = -1;
    sum_ = 0;
    endResetModel();
}

void FolderTableModel::appendRows(const std::vector<QByteArray>& names, bool appeared)
{
    if (names.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(names.size()) - 1);
    rows_.reserve(rows_.size() + names.size());
    for (const QByteArray& name : names) {
        FolderRow r;
        r.id = nextId_++;
        r.name = name;
        r.display = platform::DisplayText(name);
        r.appeared = appeared;
        positions_.push_back(static_cast<int>(rows_.size()));
        rows_.push_back(std::move(r));
    }
    endInsertRows();
}

FolderTableModel::Followed FolderTableModel::followListing(const std::vector<QByteArray>& names)
{
    Followed followed;
    removeRowsNotIn(names, followed.removed);
    QSet<QByteArray> shown;
    shown.reserve(static_cast<qsizetype>(rows_.size()));
    for (const FolderRow& r : rows_)
        shown.insert(r.name);
    std::vector<QByteArray> added;
    for (const QByteArray& name : names) {
        if (!shown.contains(name))
            added.push_back(name);
    }
    appendRows(added, true);
    followed.added = !added.empty();
    return followed;
}

// Each run of rows to go is removed as one, from the last up, so the view keeps the selection
// and the current row of the others.
void FolderTableModel::removeRowsNotIn(const std::vector<QByteArray>& names, std::vector<quint64>& removed)
{
    const QSet<QByteArray> there(names.begin(), names.end());
    bool currentGone = false;
    for (int last = rowCount() - 1; last >= 0;) {
        if (there.contains(rows_[static_cast<size_t>(last)].name)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !there.contains(rows_[static_cast<size_t>(first - 1)].name))
            --first;
        beginRemoveRows({}, first, last);
        const auto begin = rows_.begin() + first;
        const auto end = rows_.begin() + last + 1;
        for (auto r = begin; r != end; ++r) {
            removed.push_back(r->id);
            positions_[static_cast<size_t>(r->id - firstId_)] = -1;
            currentGone = currentGone || isCurrent(*r);
        }
        rows_.erase(begin, end);
        endRemoveRows();
        last = first - 1;
    }
    if (removed.empty())
        return;
    for (size_t i = 0; i < rows_.size(); ++i)
        positions_[static_cast<size_t>(rows_[i].id - firstId_)] = static_cast<int>(i);
    if (!currentGone)
        return;
    // The largest row may have gone, and with it every bar's measure.
    const int64_t largestBefore = largest_;
    findLargestAndSum();
    if (largest_ != largestBefore)
        emit barsChanged();
}

void FolderTableModel::setGone(int position)
{
    FolderRow& r = rows_[static_cast<size_t>(position)];
    r.gone = true;
    r.appeared = false;
    r.mark = report::kMarkNone;
    emit dataChanged(index(position, 0), index(position, kColumnCount - 1));
}

// `position` is not checked here or in setFigures: a caller that got -1 from positionOf must stop
// before the call.
void FolderTableModel::setMark(int position, int mark)
{
    rows_[static_cast<size_t>(position)].mark = mark;
    const QModelIndex cell = index(position, 0);
    emit dataChanged(cell, cell, {Qt::DecorationRole});
}

void FolderTableModel::beginPass(bool onDisk, const QDateTime& started)
{
    lastPass_ = {lastPass_.number + 1, onDisk, started};
    for (FolderRow& r : rows_)
        r.mark = report::kMarkNone;
    largest_ = -1;
    sum_ = 0;
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

void FolderTableModel::setCount(int position, int mark, const measure::CountTotals& totals)
{
    FolderRow& r = rows_[static_cast<size_t>(position)];
    const int64_t before = shareBytes(r);
    r.mark = mark;
    r.count = RowCount{totals, lastPass_};
    r.appeared = false;
    r.gone = false;
    const int64_t now = shareBytes(r);
    const int64_t largestBefore = largest_;
    if ((before == largest_ && now < before) || sum_ == std::numeric_limits<int64_t>::max()) {
        findLargestAndSum();
    } else {
        largest_ = std::max(largest_, now);
        if (before > 0)
            sum_ -= before;
        if (now > 0 && __builtin_add_overflow(sum_, now, &sum_))
            sum_ = std::numeric_limits<int64_t>::max();
    }
    // A new largest row changes every row's bar, which is only painted: the view repaints what
    // it shows (a change of every row's data had the view look for each row's place, at every
    // new largest row). The per cent against the sum is only read out, and is made afresh
    // whenever it is asked for.
    emit dataChanged(index(position, 0), index(position, kColumnCount - 1));
    if (largest_ != largestBefore)
        emit barsChanged();
    emit figuresChanged(position, position);
}

void FolderTableModel::refreshFigures()
{
    emit figuresRemade();
    if (rows_.empty())
        return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
    emit figuresChanged(0, rowCount() - 1);
}

void FolderTableModel::findLargestAndSum()
{
    largest_ = -1;
    sum_ = 0;
    for (const FolderRow& r : rows_) {
        const int64_t bytes = shareBytes(r);
        largest_ = std::max(largest_, bytes);
        if (bytes > 0 && __builtin_add_overflow(sum_, bytes, &sum_))
            sum_ = std::numeric_limits<int64_t>::max();
    }
}

// A snapshot by id outlives later sorting: positionOf finds each row again wherever it has moved.
std::vector<quint64> FolderTableModel::idsInOrder() const
{
    std::vector<quint64> ids;
    ids.reserve(rows_.size());
    for (const FolderRow& r : rows_)
        ids.push_back(r.id);
    return ids;
}

void FolderTableModel::sortByName()
{
    std::vector<report::NamedItem> items;
    items.reserve(rows_.size());
    // The items point into rows_, so the order has to be complete before applyOrder moves the
    // rows.
    for (const FolderRow& r : rows_)
        items.push_back({&r.display, &r.name});
    applyOrder(report::NameOrder(items));
}

// `order[i]` is the present position of the row that goes to place i. It must name every row
// exactly once, since rows are moved out of the old vector and one left out would be lost. For
// rows A, B, C the order 2, 0, 1 gives C, A, B, and newPosition becomes 1, 2, 0.
void FolderTableModel::applyOrder(const std::vector<int>& order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPosition(order.size());
    std::vector<FolderRow> sorted;
    sorted.reserve(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const size_t from = static_cast<size_t>(order[i]);
        newPosition[from] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[from]));
    }
    rows_ = std::move(sorted);
    // The ids travel with their rows, so only their entries in positions_ have to be written anew.
    for (size_t i = 0; i < rows_.size(); ++i)
        positions_[static_cast<size_t>(rows_[i].id - firstId_)] = static_cast<int>(i);

    // Read after layoutAboutToBeChanged, because the selection is turned into persistent indexes
    // in answer to that signal. Without the translation below, selection and current row would
    // keep their old row numbers and land on other folders.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(newPosition[static_cast<size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------------------------------------
// FolderTable

FolderTable::FolderTable(QWidget* parent) : QTreeView(parent), model_(new FolderTableModel(this))
{
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header(), &QHeaderView::sectionClicked, this, &FolderTable::headerClicked);
    connect(model_, &FolderTableModel::figuresChanged, this, &FolderTable::fitFigureColumns);
    connect(model_, &FolderTableModel::figuresRemade, this, [this] { forgetFits(); });
    connect(model_, &FolderTableModel::barsChanged, viewport(), qOverload<>(&QWidget::update));
    showSortSign();
}

void FolderTable::fitFigureColumns(int first, int last)
{
    if (font() != advancesFont_) {
        forgetFits();
        advancesFont_ = font();
    }
    const QFontMetrics metrics(font());
    if (widestDigit_ < 0) {
        padding_ = figurePadding();
        const platform::RegionalSettings& regional = platform::Regional();
        const QString figureCharacters =
            QStringLiteral("0123456789") + regional.thousandsSeparator + regional.decimalSeparator;
        widestDigit_ = 0;
        for (const QChar c : figureCharacters)
            widestDigit_ = std::max(widestDigit_, advanceOf(metrics, c));
    }
    const int padding = padding_;
    for (int column = kFirstFigureColumn; column < kColumnCount; ++column) {
        const int room = header()->sectionSize(column) - padding;
        ShownFit& fit = fits_[static_cast<size_t>(column)];
        if (room < fit.room)
            fit = {};
        int widest = 0;
        for (int i = first; i <= last; ++i) {
            // Making and shaping every counted row's figures was most of a pass of many small
            // rows: a figure no larger than one seen to fit has no more digits, so fits too.
            const std::optional<int64_t> value = model_->figureValue(i, column);
            if (!value || *value <= fit.upTo)
                continue;
            const QString text = model_->index(i, column).data().toString();
            if (fitsUnshaped(metrics, text, room)) {
                fit = {*value, room};
                continue;
            }
            widest = std::max(widest, metrics.horizontalAdvance(text));
        }
        if (widest + padding > header()->sectionSize(column))
            header()->resizeSection(column, widest + padding);
    }
}

// What a figure cell keeps beside its text: the style's margins and the delegate's own.
int FolderTable::figurePadding() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0");
    constexpr int kProbeWidth = 1000;
    option.rect = QRect(0, 0, kProbeWidth, 20);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // Most styles give the room the text may take in the probe. Windows' own gives the box of
    // the text itself (the probe's "0" with what it keeps beside it), and a style may give
    // none: what the cell keeps beside its text is then that box's margins, or nothing more.
    const QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int zero = option.fontMetrics.horizontalAdvance(option.text);
    const int around =
        text.width() * 2 >= kProbeWidth ? kProbeWidth - text.width() : std::max(0, text.width() - zero);
    return around + 2 * margin;
}

void FolderTable::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        forgetFits();
    QTreeView::changeEvent(event);
}

int FolderTable::advanceOf(const QFontMetrics& metrics, QChar c)
{
    auto [it, added] = advances_.try_emplace(c.unicode(), 0);
    if (added)
        it->second = metrics.horizontalAdvance(c);
    return it->second;
}

// A figure is blanks that align it, then digits and separators: the blanks at their own advance,
// every other character at the widest figure character's. That bound grows with the digits, so a
// smaller figure of the column is within it too; a character wider than those counted on
// forgets what was seen to fit.
bool FolderTable::fitsUnshaped(const QFontMetrics& metrics, const QString& text, int room)
{
    int64_t blanks = 0;
    int64_t characters = 0;
    for (const QChar c : text) {
        if (c.isSurrogate())
            return false;  // a character of two code units: measured whole
        const int advance = advanceOf(metrics, c);
        if (c == QLatin1Char(' ')) {
            blanks += advance;
            continue;
        }
        if (advance > widestDigit_) {
            fits_ = {};
            widestDigit_ = advance;
        }
        ++characters;
    }
    // A blank wider than a digit would make fewer digits the wider text.
    return advanceOf(metrics, QLatin1Char(' ')) <= widestDigit_ && blanks + widestDigit_ * characters <= room;
}

void FolderTable::forgetFits()
{
    advances_.clear();
    widestDigit_ = -1;
    fits_ = {};
}

void FolderTable::headerClicked(int section)
{
    // The header turns its sign by itself on every click; the sign follows the ordering only.
    showSortSign();
    // The flag sent along says whether the clicked order is the one already shown, so that the
    // receiver can tell a repeated click. A click on the last column, the file count, asks for
    // nothing.
    if (section == 0) {
        emit orderClicked(HeaderOrder::Name, shownOrder_ == HeaderOrder::Name);
    } else if (section < kColumnCount - 1) {
        // Compared before sizeSection_ is overwritten: with size order shown on column 2, a click
        // on 2 gives true, a click on 4 gives false and makes 4 the sign's column.
        const bool again = shownOrder_ == HeaderOrder::Size && section == sizeSection_;
        sizeSection_ = section;
        emit orderClicked(HeaderOrder::Size, again);
    }
}

// Moves no rows: it records the order for the sign and for the next click's comparison.
void FolderTable::showOrder(HeaderOrder order, bool largerFirst)
{
    shownOrder_ = order;
    largerFirst_ = largerFirst;
    showSortSign();
}

void FolderTable::showSortSign()
{
    if (shownOrder_ == HeaderOrder::Name)
        header()->setSortIndicator(0, Qt::AscendingOrder);
    else
        header()->setSortIndicator(sizeSection_, largerFirst_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool FolderTable::isRowSelected(int position) const { return selectionModel()->isRowSelected(position, {}); }

void FolderTable::setNameSortMode(bool on)
{
    if (on == nameSort_)
        return;
    nameSort_ = on;
    // Switching on sorts the present rows at once; switching off leaves them where they are. Rows
    // listed later are sorted by ListSubFolders, which looks at the same mode.
    if (on)
        model_->sortByName();
}

void FolderTable::setCurrentRowFramed(bool on)
{
    if (on == currentFramed_)
        return;
    currentFramed_ = on;
    // The frame is drawn in drawRow from a flag Qt knows nothing of, so the repaint must be asked
    // for.
    viewport()->update();
}

// A pass tells one row at a time: the view looks for every changed cell's place on screen, which
// was a tenth of a pass of many small rows; a row off screen needs no repaint, and nothing else
// of the view follows a figure's change unless a screen reader listens.
void FolderTable::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles)
{
    if (topLeft.isValid() && topLeft.row() == bottomRight.row() && !QAccessible::isActive()) {
        const QRect place = visualRect(topLeft.siblingAtColumn(0));
        if (place.bottom() < 0 || place.top() > viewport()->height())
            return;
    }
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

void FolderTable::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    QTreeView::drawRow(painter, option, index);
    // Without a current index its row is -1, which no drawn row matches.
    if (!currentFramed_ || index.row() != currentIndex().row())
        return;
    painter->save();
    painter->setPen(palette().color(QPalette::Active, QPalette::Highlight));
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// Operations

void ResetFolderTable(FolderTable* table)
{
    table->folderModel()->removeAllRows();
    for (int column = 0; column < kColumnCount; ++column)
        table->header()->resizeSection(column, kColumnWidths[static_cast<size_t>(column)]);
}

std::vector<QByteArray> SubfolderNameBytes(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    // The length is passed along, so the name goes over byte for byte in whatever encoding it has.
    for (const std::string& name : measure::SubfolderNames(folder.toStdString()))
        names.emplace_back(name.data(), static_cast<qsizetype>(name.size()));
    return names;
}

void ListSubFolders(const QByteArray& folder, FolderTable* table)
{
    // New rows go after those already there; nothing is cleared here, and the sort then covers the
    // whole table.
    table->folderModel()->appendRows(SubfolderNameBytes(folder));
    if (table->nameSortMode())
        table->folderModel()->sortByName();
}

report::SizeKey SizeKeyOf(const FolderTableModel& rows, int position)
{
    const std::optional<report::RowFigures> figures = rows.currentFigures(position);
    return report::SizeKeyOf(figures ? std::optional<int64_t>(figures->bytes) : std::nullopt);
}

}  // namespace ui
