/*
 * Keeps one folder, `directory_`, in normal form and rebuilds the entire list from it on each
 * change. A double click or Enter goes through `openLine` to `setDirectory` or `refresh`, which
 * rebuild the lines and then emit `changed()`; `followSubfolders` rebuilds in silence. Each line
 * carries its raw path under `Qt::UserRole` and its depth under `kLevelRole`, from which the
 * delegate works out the indent.
 */
#include "ui/DirectoryListBox.h"

#include "platform/DisplayName.h"
#include "report/NameOrder.h"
#include "ui/CommandLine.h"
#include "ui/FolderLabel.h"
#include "ui/FolderPath.h"
#include "ui/FolderTable.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <vector>

namespace ui {
namespace {

constexpr int kLineHeight = 16;
// Each level is set in by the width of two blanks, drawn rather than written into the text,
// so that typing a folder's first letters finds its line.
constexpr int kIndentBlanksPerLevel = 2;
// Must differ from `Qt::UserRole`, which holds the line's raw path.
constexpr int kLevelRole = Qt::UserRole + 1;

// The folder the list starts on; the root when the working directory cannot be read.
QByteArray StartFolder()
{
    const QByteArray cwd = WorkingDirectory();
    return cwd.isEmpty() ? QByteArrayLiteral("/") : cwd;
}

// Lines of a fixed height, whatever the icon and font would ask for, each set in by its level.
class LineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width() + indent(option, index), kLineHeight};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + indent(option, index));
        QStyledItemDelegate::paint(painter, indented, index);
        // Not every style frames the current line of a focused list: the frame is drawn here.
        if ((option.state & QStyle::State_HasFocus) != 0) {
            painter->save();
            painter->setPen(
                QPen(option.palette.color(QPalette::Active, QPalette::Highlight), 1, Qt::DotLine));
            // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle
            // given, so it is shrunk to stay within the line.
            painter->drawRect(indented.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

private:
    // Level 3 with a blank 4 pixels wide gives 3 * 2 * 4 = 24 pixels.
    static int indent(const QStyleOptionViewItem& option, const QModelIndex& index)
    {
        return index.data(kLevelRole).toInt() * kIndentBlanksPerLevel *
               option.fontMetrics.horizontalAdvance(QLatin1Char(' '));
    }
};

}  // namespace

// An empty path gives the start folder itself. Joining to a start folder of "/" doubles the slash,
// which `NormalFolderPath` drops again.
QByteArray CleanFolderPath(const QByteArray& path)
{
    return NormalFolderPath(path.startsWith('/') ? path : StartFolder() + '/' + path);
}

DirectoryListBox::DirectoryListBox(QWidget* parent)
    : QListWidget(parent), directory_(CleanFolderPath(StartFolder()))
{
    setUniformItemSizes(true);
    setIconSize(QSize(kLineHeight - 2, kLineHeight - 2));
    setItemDelegate(new LineDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAccessibleName(QStringLiteral("フォルダ"));
    connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryListBox::openLine);
    readLines();
}

// The comparison is made on the cleaned path, so "/a/./b/" while "/a/b" is open does nothing.
// `directory_` and the lines are new before `changed()` goes out, since listeners read
// `directory()`.
void DirectoryListBox::setDirectory(const QByteArray& path)
{
    const QByteArray clean = CleanFolderPath(path);
    if (clean == directory_)
        return;
    directory_ = clean;
    readLines();
    emit changed();
}

void DirectoryListBox::setDirLabel(FolderLabel* label)
{
    label_ = label;
    if (label_)
        label_->showFolder(directory_, width());
}

QByteArray DirectoryListBox::linePath(const QListWidgetItem* item)
{
    return item->data(Qt::UserRole).toByteArray();
}

void DirectoryListBox::refresh()
{
    readLines();
    emit changed();
}

void DirectoryListBox::followSubfolders()
{
    // `readLines` deletes every item, so the line is remembered by its path, not its pointer. If
    // that folder has gone, the current folder's own line stays current.
    const QListWidgetItem* on = currentItem();
    const QByteArray onPath = on != nullptr ? linePath(on) : QByteArray();
    const int scrolled = verticalScrollBar()->value();
    readLines();
    for (int i = 0; i < count(); ++i) {
        if (linePath(item(i)) == onPath) {
            setCurrentItem(item(i));
            break;
        }
    }
    // Restored last, because rebuilding and `setCurrentItem` both may scroll the list.
    verticalScrollBar()->setValue(scrolled);
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        openLine(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirectoryListBox::openLine(QListWidgetItem* item)
{
    if (!item)
        return;
    // Copied first: both branches rebuild the list and delete `item`. `setDirectory` would return
    // silently for the folder already open, hence `refresh` for that case.
    const QByteArray path = linePath(item);
    if (CleanFolderPath(path) == directory_)
        refresh();
    else
        setDirectory(path);
}

// For "/home/u" the lines are "/" at level 0, "/home" at 1, "/home/u" at 2, and the subfolders at
// 3. For "/" every split step is empty, so the root line is itself the current one.
void DirectoryListBox::readLines()
{
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
    auto addLine = [&](const QByteArray& linePath, const QString& text, int level, const QIcon& icon) {
        auto* item = new QListWidgetItem(icon, text);
        item->setData(Qt::UserRole, linePath);
        item->setData(kLevelRole, level);
        addItem(item);
        return item;
    };

    QByteArray levelPath = "/";
    QListWidgetItem* current = addLine(levelPath, QStringLiteral("/"), 0, open);
    int level = 0;
    for (const QByteArray& step : directory_.split('/')) {
        if (step.isEmpty())
            continue;
        levelPath = JoinFolderPath(levelPath, step);
        current = addLine(levelPath, platform::DisplayText(step), ++level, open);
    }

    const std::vector<QByteArray> names = SubfolderNameBytes(directory_);
    std::vector<QString> displays;
    // `items` keeps pointers into `displays` and `names`; without this reserve a growing
    // `displays` would move its strings and leave those pointers dangling.
    displays.reserve(names.size());
    std::vector<report::NamedItem> items;
    items.reserve(names.size());
    for (const QByteArray& name : names) {
        displays.push_back(platform::DisplayText(name));
        items.push_back({&displays.back(), &name});
    }
    // `NameOrder` gives indices into `names`, so the raw name and its display text stay paired.
    for (int i : report::NameOrder(items)) {
        const size_t at = static_cast<size_t>(i);
        addLine(JoinFolderPath(directory_, names[at]), displays[at], level + 1, closed);
    }
    setCurrentItem(current);
    if (label_)
        label_->showFolder(directory_, width());
}

}  // namespace ui
