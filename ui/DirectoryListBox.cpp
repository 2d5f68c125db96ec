#include "ui/DirectoryListBox.h"

#include "measure/DirSearch.h"
#include "ui/CommandLine.h"
#include "ui/FolderLabel.h"
#include "ui/FolderTable.h"
#include "ui/NameOrder.h"

#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <vector>

namespace ui {
namespace {

constexpr int kLineHeight = 16;
constexpr int kIndentPerLevel = 2;

// The folder the list starts on; the root when the working directory cannot be read.
QByteArray StartFolder()
{
    const QByteArray cwd = WorkingDirectory();
    return cwd.isEmpty() ? QByteArrayLiteral("/") : cwd;
}

std::vector<QByteArray> SubfolderNames(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    measure::DirSearch search;
    measure::DirEntry entry;
    const std::string pattern = JoinFolderPath(folder, "*.*").toStdString();
    for (int rc = search.Start(pattern, measure::kMaskDirectories, entry);
         rc == measure::kSearchOk; rc = search.Next(entry)) {
        if (entry.name != "." && entry.name != ".." && entry.isDirectory())
            names.emplace_back(entry.name.data(), static_cast<qsizetype>(entry.name.size()));
    }
    return names;
}

// Lines of a fixed height, whatever the icon and font would ask for.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kLineHeight};
    }
};

}  // namespace

QByteArray CleanFolderPath(const QByteArray& path)
{
    const QByteArray absolute = path.startsWith('/') ? path : StartFolder() + '/' + path;
    QList<QByteArray> steps;
    for (const QByteArray& step : absolute.split('/')) {
        if (step.isEmpty() || step == ".")
            continue;
        if (step == "..") {
            if (!steps.isEmpty())
                steps.removeLast();
            continue;
        }
        steps.append(step);
    }
    QByteArray clean;
    for (const QByteArray& step : steps)
        clean += '/' + step;
    return clean.isEmpty() ? QByteArrayLiteral("/") : clean;
}

DirectoryListBox::DirectoryListBox(QWidget* parent)
    : QListWidget(parent), directory_(CleanFolderPath(StartFolder()))
{
    setUniformItemSizes(true);
    setIconSize(QSize(kLineHeight - 2, kLineHeight - 2));
    setItemDelegate(new FixedHeightDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryListBox::openLine);
    readLines();
}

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
    if (item)
        setDirectory(linePath(item));
}

void DirectoryListBox::readLines()
{
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
    auto addLine = [&](const QByteArray& linePath, const QByteArray& name, int level,
                       const QIcon& icon) {
        auto* item = new QListWidgetItem(icon, QString(qsizetype{level} * kIndentPerLevel, QLatin1Char(' '))
                                                   + QString::fromUtf8(name));
        item->setData(Qt::UserRole, linePath);
        addItem(item);
        return item;
    };

    QByteArray levelPath = "/";
    QListWidgetItem* current = addLine(levelPath, "/", 0, open);
    int level = 0;
    for (const QByteArray& step : directory_.split('/')) {
        if (step.isEmpty())
            continue;
        levelPath = JoinFolderPath(levelPath, step);
        current = addLine(levelPath, step, ++level, open);
    }

    const std::vector<QByteArray> names = SubfolderNames(directory_);
    std::vector<QString> displays;
    displays.reserve(names.size());
    std::vector<NamedItem> items;
    items.reserve(names.size());
    for (const QByteArray& name : names) {
        displays.push_back(QString::fromUtf8(name));
        items.push_back({&displays.back(), &name});
    }
    for (int i : NameOrder(items)) {
        const QByteArray& name = names[static_cast<size_t>(i)];
        addLine(JoinFolderPath(directory_, name), name, level + 1, closed);
    }
    setCurrentItem(current);
    if (label_)
        label_->showFolder(directory_, width());
}

}  // namespace ui
