/*
 * Shows a folder's breakdown as a tree, a treemap and a list of the largest files, and counts what
 * the table's rows leave out. take adopts a kept count, fillTops feeds it to the model, and
 * selectionChanged redraws the list and the treemap for the current entry. countRest and
 * countBelow walk the disk while messages are still processed, so any slot may run in the middle
 * of them. walking_ keeps the two walks apart, stopAsked_ ends one, and closeAfterWalk_ puts off
 * closing until the walk has left the stack.
 */
#include "ui/BreakdownWindow.h"

#include "measure/CountFolder.h"
#include "measure/FolderRest.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DisplayName.h"
#include "platform/Regional.h"
#include "report/NumberText.h"
#include "ui/FolderPath.h"
#include "ui/FolderTable.h"
#include "ui/Treemap.h"
#include "ui/Unit1.h"
#include "ui/WalkPass.h"
#include "usr/AssociatedApp.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace ui {
namespace {

QPushButton* Button(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setAutoDefault(true);
    return button;
}

QString Grouped(int64_t value) { return report::GroupedNumberText(value, 0, 0, 0); }

// The share bar behind the share of the parent: as long against the cell as the entry is
// against its parent. A tint of the highlight keeps the digits legible in both themes.
class ShareBarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int permille = index.data(BreakdownModel::kPermilleRole).toInt();
        if (permille > 0) {
            const qreal scale = painter->device()->devicePixelRatioF();
            QRectF bar = QRectF(option.rect).adjusted(1, 2, -1, -2);
            // The width is rounded to whole device pixels so the bar ends on a sharp edge. In a
            // cell 88 wide the bar has 86 to fill; at 500 thousandths and scale 1.5 that is 43 *
            // 1.5 = 64.5, rounded to 65 pixels, or 43.33 in logical units.
            bar.setWidth(std::round(bar.width() * permille / 1000.0 * scale) / scale);
            QColor tint = option.palette.color(QPalette::Highlight);
            tint.setAlphaF(0.35F);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->fillRect(bar, tint);
            painter->restore();
        }
        // The text is painted last, so it lies on top of the bar.
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// The window's own count: the passes' rule (WalkPass) in front, and every tenth of a second
// the files counted so far in the window.
class RestControl : public measure::WalkControl {
public:
    RestControl(WalkPass& pass, QLabel& label) : pass_(pass), label_(label) { clock_.start(); }
    void setWhat(const QString& what)
    {
        what_ = what;
        show(0);
    }
    void countedSoFar(int32_t files) override
    {
        // A walk may report far more often than a label can usefully change. Reports within 100 ms
        // of the last one are dropped, so the number shown can lag behind the count a little.
        if (clock_.elapsed() >= 100) {
            clock_.restart();
            show(files);
        }
    }
    bool goOn() override { return pass_.goOn(); }

private:
    void show(int64_t files)
    {
        label_.setText(files > 0 ? QStringLiteral("%1  %2 ファイル").arg(what_, Grouped(files)) : what_);
    }
    WalkPass& pass_;
    QLabel& label_;
    QElapsedTimer clock_;
    QString what_;
};

}  // namespace

// An empty folder name stands for the root and is shown as "/"; countRest and showPass read it the
// same way.
QString BreakdownCaption(const QByteArray& folder)
{
    return QStringLiteral("内訳 - ") + platform::PathText(folder.isEmpty() ? QByteArray("/") : folder);
}

BreakdownWindow::BreakdownWindow(TForm1& main, quint64 rowId)
    : QWidget(&main, Qt::Window),
      main_(main),
      model_(new BreakdownModel(this)),
      tree_(new QTreeView(this)),
      files_(new QTreeWidget(this)),
      openFolder_(Button(QStringLiteral("フォルダを開く"), this)),
      showNew_(Button(QStringLiteral("新しい集計を表示"), this)),
      countRest_(Button(QStringLiteral("隠しフォルダとファイルを数える"), this)),
      stop_(Button(QStringLiteral("中止"), this)),
      onDisk_(new QRadioButton(QStringLiteral("ディスク上のサイズ"), this)),
      length_(new QRadioButton(QStringLiteral("ファイルサイズ"), this)),
      passLabel_(new QLabel(this)),
      staleLabel_(new QLabel(this)),
      progress_(new QLabel(this)),
      filesLabel_(new QLabel(QStringLiteral("大きいファイル"), this)),
      treemap_(new Treemap(this))
{
    // Closing deletes the window, so nothing may use it after close. The second attribute keeps it
    // from having a say in whether the application quits when its last window is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    // A child that is a window of its own does not take over its parent's font by itself.
    setFont(main.font());
    build();
    placeControls();
    // take must come before fillTops, which reads kept_, folder_ and rest_. build comes before
    // both, as filling the model already relies on the connections and the selection model.
    take(main_.keptCount());
    fillTops(rowId);
    // What no row counts is counted once the window is up, from the main loop.
    QTimer::singleShot(0, this, [this] { countRestWhenFree(); });
}

BreakdownWindow::~BreakdownWindow() = default;

void BreakdownWindow::build()
{
    tree_->setModel(model_);
    tree_->setAccessibleName(QStringLiteral("内訳の木"));
    tree_->setUniformRowHeights(true);
    tree_->setAllColumnsShowFocus(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setItemDelegateForColumn(BreakdownModel::kParentShareColumn, new ShareBarDelegate(tree_));
    tree_->header()->setStretchLastSection(true);
    tree_->header()->setSectionResizeMode(QHeaderView::Interactive);
    const int widths[BreakdownModel::kColumns] = {200, 96, 48, 88, 100, 64, 160};
    for (int c = 0; c < BreakdownModel::kColumns; ++c)
        tree_->header()->resizeSection(c, widths[c]);
    tree_->header()->setAccessibleDescription(
        QStringLiteral("割合はすぐ上のフォルダと、選んだフォルダ全体（集計した行・隠しフォルダ・このフォルダ"
                       "のファイルの合計）に対するものです"));

    files_->setColumnCount(3);
    files_->setHeaderLabels({QStringLiteral("パス"), QStringLiteral("サイズ"), QStringLiteral("更新日時")});
    files_->setRootIsDecorated(false);
    files_->setUniformRowHeights(true);
    files_->setAllColumnsShowFocus(true);
    files_->setAccessibleName(QStringLiteral("大きいファイル"));
    files_->header()->resizeSection(0, 320);
    files_->header()->resizeSection(1, 110);
    filesLabel_->setBuddy(files_);
    filesLabel_->setWordWrap(true);

    auto* measures = new QButtonGroup(this);
    measures->addButton(onDisk_);
    measures->addButton(length_);
    // The buttons are set before toggled is connected, so no slot runs while the window is half
    // built. The model is therefore told the measure directly on the next lines.
    onDisk_->setChecked(main_.flags().SizeMode);
    length_->setChecked(!main_.flags().SizeMode);
    model_->setOnDisk(main_.flags().SizeMode);
    passLabel_->setWordWrap(true);
    passLabel_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    staleLabel_->setWordWrap(true);
    staleLabel_->setVisible(false);
    showNew_->setVisible(false);
    stop_->setEnabled(false);
    // Its text is what a screen reader reads of it (a fixed name hid the progress itself), and
    // it wraps where the window is narrow (scale 2) rather than being cut.
    progress_->setWordWrap(true);
    treemap_->setFocusPolicy(Qt::NoFocus);

    // One connection serves both buttons: the group is exclusive, so choosing the file size
    // switches this one off and arrives here as false. The list and the treemap hold copies of the
    // figures and must be made again; the tree follows the model's signals.
    connect(onDisk_, &QRadioButton::toggled, this, [this](bool on) {
        model_->setOnDisk(on);
        showLargestFiles();
        showTreemap();
    });
    // Only valid after setModel, which gives the view a new selection model; a connection made
    // earlier would be to the old one.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { selectionChanged(); });
    connect(files_, &QTreeWidget::currentItemChanged, this,
            [this] { openFolder_->setEnabled(files_->currentItem() != nullptr); });
    connect(files_, &QTreeWidget::itemActivated, this, [this] { openSelectedFileFolder(); });
    // Activating any entry comes here. countBelow itself turns away those that do not need
    // counting, so an ordinary entry does nothing.
    connect(tree_, &QTreeView::activated, this,
            [this](const QModelIndex& index) { platform::RunGuarded([this, index] { countBelow(index); }); });
    connect(openFolder_, &QPushButton::clicked, this,
            [this] { platform::RunGuarded([this] { openSelectedFileFolder(); }); });
    connect(showNew_, &QPushButton::clicked, this,
            [this] { platform::RunGuarded([this] { showNewCount(); }); });
    connect(countRest_, &QPushButton::clicked, this,
            [this] { platform::RunGuarded([this] { countRest(); }); });
    // The button only raises the flag. The running walk was given its address and ends from
    // within, after which countRest or countBelow cleans up.
    connect(stop_, &QPushButton::clicked, this, [this] { stopAsked_ = true; });
    connect(treemap_, &Treemap::entryClicked, this, [this](int key) { treemapClicked(key, false); });
    connect(treemap_, &Treemap::entryDoubleClicked, this, [this](int key) { treemapClicked(key, true); });
    connect(&main_, &TForm1::keptCountChanged, this, &BreakdownWindow::keptCountChanged);
}

void BreakdownWindow::placeControls()
{
    auto* close = Button(QStringLiteral("閉じる"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* measure = new QHBoxLayout;
    measure->addWidget(onDisk_);
    measure->addWidget(length_);
    measure->addSpacing(16);
    measure->addWidget(staleLabel_, 1);
    measure->addWidget(showNew_);

    auto* filesPane = new QWidget(this);
    auto* filesLayout = new QVBoxLayout(filesPane);
    filesLayout->setContentsMargins(0, 0, 0, 0);
    filesLayout->addWidget(filesLabel_);
    filesLayout->addWidget(files_, 1);
    auto* filesButtons = new QHBoxLayout;
    filesButtons->addStretch();
    filesButtons->addWidget(openFolder_);
    filesLayout->addLayout(filesButtons);

    // Side by side where the screen is wide enough; on a small one (1280 x 800 at scale 2) the
    // tree, the treemap and the files each on a page of their own.
    QSize size(1040, 680);
    const QScreen* screen = main_.screen() != nullptr ? main_.screen() : QGuiApplication::primaryScreen();
    // The wanted size is cut to nine tenths of the usable screen. A screen of 1920 x 1080 leaves
    // 1040 x 680 as it is; one of 640 x 400 logical pixels gives at most 576 x 360 and so takes
    // the pages below.
    if (screen != nullptr)
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    QWidget* panes = nullptr;
    // Both limits must hold: a wide but low window would leave the treemap and the file list,
    // stacked on the right, too little height. The choice is made once, here, and does not follow
    // later resizing.
    if (size.width() >= 900 && size.height() >= 560) {
        auto* right = new QSplitter(Qt::Vertical, this);
        right->addWidget(treemap_);
        right->addWidget(filesPane);
        right->setStretchFactor(0, 3);
        right->setStretchFactor(1, 2);
        right->setChildrenCollapsible(false);
        auto* split = new QSplitter(Qt::Horizontal, this);
        split->addWidget(tree_);
        split->addWidget(right);
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 2);
        split->setChildrenCollapsible(false);
        panes = split;
    } else {
        auto* pages = new QTabWidget(this);
        pages->addTab(tree_, QStringLiteral("内訳"));
        pages->addTab(treemap_, QStringLiteral("ツリーマップ"));
        pages->addTab(filesPane, QStringLiteral("大きいファイル"));
        pages->setAccessibleName(QStringLiteral("内訳の表示"));
        panes = pages;
    }

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(progress_, 1);
    bottom->addWidget(countRest_);
    bottom->addWidget(stop_);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(passLabel_);
    layout->addLayout(measure);
    layout->addWidget(panes, 1);
    layout->addLayout(bottom);

    // Each call puts its second widget after its first, so the calls have to follow the chain from
    // front to back. A new control belongs in the chain at its place.
    setTabOrder(tree_, onDisk_);
    setTabOrder(onDisk_, length_);
    setTabOrder(length_, files_);
    setTabOrder(files_, openFolder_);
    setTabOrder(openFolder_, showNew_);
    setTabOrder(showNew_, countRest_);
    setTabOrder(countRest_, stop_);
    setTabOrder(stop_, close);

    // Fits the screen, at any scale: at most nine tenths of it.
    setMinimumSize(QSize(480, 320).boundedTo(size));
    resize(size);
}

bool BreakdownWindow::outOfDate() const
{
    const std::shared_ptr<const KeptCount> now = main_.keptCount();
    // Compares the objects, not their folder or version: another KeptCount counts as newer even if
    // it holds the same, and two null pointers count as equal.
    return now != kept_;
}

void BreakdownWindow::take(std::shared_ptr<const KeptCount> kept)
{
    kept_ = std::move(kept);
    const QByteArray folder = kept_ ? kept_->folder : main_.currentFolder();
    // Hidden folders and own files belong to one folder, so a change of folder throws them away
    // and lets them be counted again. A new pass over the same folder keeps them. The comparison
    // has to come before folder_ is overwritten.
    if (folder != folder_) {
        rest_.clear();
        restDone_ = false;
    }
    folder_ = folder;
    setWindowTitle(BreakdownCaption(folder_));
    setAccessibleName(windowTitle());
    staleLabel_->setVisible(false);
    showNew_->setVisible(false);
}

// The rows as the table has them, each with its kept tree, then what the window counted.
void BreakdownWindow::fillTops(quint64 selectRowId)
{
    std::vector<BreakdownTop> tops;
    int selectTop = -1;
    const FolderTable& table = *main_.ListView1;
    // The table shows the main window's current folder. If the kept count is of another one, the
    // rows do not match its trees and none are listed. A row with nothing kept still goes in,
    // without a tree, and appears as uncounted.
    if (kept_ && kept_->folder == main_.currentFolder()) {
        for (int i = 0; i < table.rowCount(); ++i) {
            const FolderRow& row = table.rowAt(i);
            BreakdownTop top;
            top.name = row.name;
            if (const KeptRow* kept = kept_->rowOf(row.id)) {
                top.tree = kept->tree;
                top.countedAt = kept->countedAt;
            }
            // Noted as a position in tops, not as a row of the model, because setTops sorts by
            // size. It stays -1 when no row has the id.
            if (row.id == selectRowId)
                selectTop = static_cast<int>(tops.size());
            tops.push_back(std::move(top));
        }
    }
    for (const BreakdownTop& rest : rest_)
        tops.push_back(rest);
    model_->setTops(std::move(tops));
    showPass();
    QModelIndex select;
    // Finds the row the sort gave the entry: with selectTop 4 and that entry the largest, the
    // match is at row 0.
    for (int r = 0; r < model_->rowCount(); ++r)
        if (model_->placeOf(model_->index(r, 0)).top == selectTop && selectTop >= 0)
            select = model_->index(r, 0);
    mapRoot_ = QPersistentModelIndex();
    // Setting the current index brings selectionChanged through the signal. Without an entry to
    // select it is called directly, or the list and treemap would still show the old contents.
    if (select.isValid()) {
        tree_->setCurrentIndex(select);
        tree_->expand(select);
    } else {
        selectionChanged();
    }
}

// The pass the figures come from: its time (the first and last row's when rows came from
// several passes) and that both measures were counted.
void BreakdownWindow::showPass()
{
    // To the second, as the texts show them; made local times once, not for every row.
    std::optional<qint64> firstSecond;
    std::optional<qint64> lastSecond;
    int uncounted = 0;
    bool trimmed = false;
    for (const BreakdownTop& top : model_->tops()) {
        // Hidden folders and the folder's own files were counted by this window, not by a pass, so
        // their times would blur the span shown.
        if (top.kind != BreakdownTop::Kind::Row)
            continue;
        if (!top.tree) {
            ++uncounted;
            continue;
        }
        trimmed = trimmed || top.tree->trimmed();
        // Whole seconds, so rows counted at 5.2 and 5.9 seconds past a minute give one time and
        // not a span from a time to itself. value_or(at) makes the first counted row both the
        // earliest and the latest.
        const qint64 at = top.countedAt.toSecsSinceEpoch();
        firstSecond = std::min(firstSecond.value_or(at), at);
        lastSecond = std::max(lastSecond.value_or(at), at);
    }
    const QDateTime first = firstSecond ? QDateTime::fromSecsSinceEpoch(*firstSecond) : QDateTime();
    const QDateTime last = lastSecond ? QDateTime::fromSecsSinceEpoch(*lastSecond) : QDateTime();
    QString text = QStringLiteral("フォルダ: ") + platform::PathText(folder_.isEmpty() ? "/" : folder_) +
                   QStringLiteral("　");
    if (!first.isValid())
        text += QStringLiteral("集計した行はありません。「開始」で集計すると内訳が見られます");
    else if (first == last)
        text += QStringLiteral("集計: ") + platform::DateTimeText(first);
    else
        text += QStringLiteral("集計: ") + platform::DateTimeText(first) + QStringLiteral(" ～ ") +
                platform::DateTimeText(last);
    if (first.isValid())
        text += QStringLiteral("（ディスク上のサイズ・ファイルサイズとも）");
    if (uncounted > 0)
        text += QStringLiteral("　未集計の行: %1").arg(uncounted);
    if (trimmed)
        text += QStringLiteral("　深い階層の一部は保持していません（メモリの上限）");
    passLabel_->setText(text);
    passLabel_->setAccessibleName(text);
}

void BreakdownWindow::keptCountChanged()
{
    // A newer count is only announced. The figures on screen stay as they are until the user asks
    // for the new ones, so the tree does not change under someone reading it.
    if (outOfDate()) {
        const bool otherFolder = main_.currentFolder() != folder_;
        staleLabel_->setText(otherFolder
                                 ? QStringLiteral("フォルダが変わりました。この内訳は古くなっています")
                                 : QStringLiteral("新しい集計があります。この内訳は古くなっています"));
        staleLabel_->setAccessibleName(staleLabel_->text());
        staleLabel_->setVisible(true);
        showNew_->setVisible(true);
    }
    // This also takes up a count of the rest that was put off because a pass was running.
    if (!restDone_ && !walking_)
        countRestWhenFree();
}

void BreakdownWindow::showNewCount()
{
    // The new count is taken first, as it decides which folder fillTops shows and whether the rest
    // is still good. No row is asked for, so the treemap starts from the whole.
    take(main_.keptCount());
    fillTops(0);
    countRestWhenFree();
}

void BreakdownWindow::countRestWhenFree()
{
    if (restDone_ || walking_)
        return;
    // Nothing waits here: the message is shown and the call ends. The next keptCountChanged tries
    // again, and the button can start it too.
    if (main_.countPassRunning()) {
        progress_->setText(
            QStringLiteral("集計中です。終わってから隠しフォルダとこのフォルダのファイルを数えます"));
        return;
    }
    countRest();
}

void BreakdownWindow::countRest()
{
    // Checked again although countRestWhenFree has done so, since the button calls this directly.
    // walking_ also stops a second walk from starting inside the first while messages are
    // processed.
    if (walking_ || restDone_ || main_.countPassRunning())
        return;
    const QByteArray folder = folder_.isEmpty() ? QByteArray("/") : folder_;
    walking_ = true;
    // Cleared at each start, or a stop pressed during an earlier walk would end this one at once.
    stopAsked_ = false;
    stop_->setEnabled(true);
    countRest_->setEnabled(false);
    std::vector<BreakdownTop> rest;
    bool ended = false;
    {
        // pass and control live for this block only; what is needed afterwards leaves it in rest
        // and ended. The address of stopAsked_ lets the Stop button and closeEvent reach the walk.
        WalkPass pass(main_.passTracker(), main_.flags(), PassKind::Breakdown,
                      *main_.ListView1->folderModel(), {}, &stopAsked_);
        RestControl control(pass, *progress_);
        control.setWhat(QStringLiteral("このフォルダのファイルを数えています"));
        measure::FolderRest found = measure::ExamineFolderRest(folder.toStdString(), control);
        ended = pass.ended();
        std::vector<std::string> hidden = std::move(found.hiddenFolders);
        // A walk that was ended has seen only part of the files, so its result is not used.
        // Otherwise this entry is the first in rest, which the message at the end relies on.
        if (!ended) {
            BreakdownTop own;
            own.kind = BreakdownTop::Kind::OwnFiles;
            own.name = QByteArrayLiteral("(このフォルダのファイル)");
            own.tree = std::make_shared<const measure::FolderTree>(std::move(found.files));
            own.countedAt = platform::CurrentDateTime();
            rest.push_back(std::move(own));
        }
        measure::CountWalkers walkers;
        for (size_t i = 0; i < hidden.size() && !ended; ++i) {
            const QByteArray name = QByteArray::fromStdString(hidden[i]);
            control.setWhat(QStringLiteral("隠しフォルダを数えています: %1 (%2/%3)")
                                .arg(platform::DisplayText(name))
                                .arg(i + 1)
                                .arg(hidden.size()));
            const std::string path = JoinFolderPath(folder, name).toStdString();
            measure::TreeRecorder recorder(path, kKeptTreeBudget - (kept_ ? kept_->folderBytes() : 0));
            measure::CountFolder(path, control, &walkers, &recorder);
            // Asked after each folder and before its tree is taken, so a half-counted folder is
            // not passed off as a whole one.
            ended = pass.ended();
            if (ended)
                break;
            BreakdownTop top;
            top.kind = BreakdownTop::Kind::HiddenFolder;
            top.name = name;
            top.tree = std::make_shared<const measure::FolderTree>(recorder.finish());
            top.countedAt = platform::CurrentDateTime();
            rest.push_back(std::move(top));
        }
    }
    walking_ = false;
    stop_->setEnabled(false);
    // The user closed the window during the walk and closeEvent refused. The close is queued so
    // that it runs after this function and its callers have returned; deleting the window from
    // here would pull it away under them. walking_ is already false, so closeEvent lets it
    // through.
    if (closeAfterWalk_) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    if (ended) {
        // What was counted whole stays out of the tree: the rest is shown whole or not at all.
        progress_->setText(QStringLiteral("隠しフォルダとこのフォルダのファイルは数えていません（中止）"));
        // Enabled again only after a stop. After a full count the button stays off, as restDone_
        // would turn the call away.
        countRest_->setEnabled(true);
        return;
    }
    rest_ = std::move(rest);
    restDone_ = true;
    // The first entry is the folder's own files, so 3 entries mean 2 hidden folders.
    progress_->setText(QStringLiteral("隠しフォルダ %1 個とこのフォルダのファイルを数えました")
                           .arg(static_cast<int>(rest_.size()) - 1));
    // The reset in setTops invalidates the current index, so its place is read beforehand.
    // place.top still fits afterwards, because the rows stand in front of the rest in tops and
    // keep their order when the others are erased. A folder selected deeper down comes back as the
    // top entry that holds it.
    const QPersistentModelIndex current = tree_->currentIndex();
    // The rows stay selected as they were.
    const BreakdownModel::Place place = model_->placeOf(current);
    std::vector<BreakdownTop> tops = model_->tops();
    std::erase_if(tops, [](const BreakdownTop& t) { return t.kind != BreakdownTop::Kind::Row; });
    for (const BreakdownTop& r : rest_)
        tops.push_back(r);
    model_->setTops(std::move(tops));
    if (place.top >= 0 && place.kind != BreakdownModel::Kind::OwnFiles)
        for (int r = 0; r < model_->rowCount(); ++r)
            if (model_->placeOf(model_->index(r, 0)).top == place.top)
                tree_->setCurrentIndex(model_->index(r, 0));
    // Needed even when nothing was selected again: the list and the treemap of the whole must take
    // in the new entries.
    selectionChanged();
}

void BreakdownWindow::countBelow(const QModelIndex& index)
{
    // needsCounting also vouches for place below: it is true only for a kept folder, so place.tree
    // is not null.
    if (walking_ || main_.countPassRunning() || !model_->needsCounting(index))
        return;
    const BreakdownModel::Place place = model_->placeOf(index);
    // The path is copied before the walk, because a refill of the model during it may free the
    // tree that place points to.
    const std::string path = place.tree->path(place.node);
    // The model may be refilled while the walk processes messages: the entry is found again.
    const QPersistentModelIndex folder(index.siblingAtColumn(0));
    walking_ = true;
    stopAsked_ = false;
    stop_->setEnabled(true);
    std::shared_ptr<const measure::FolderTree> tree;
    bool ended = false;
    {
        WalkPass pass(main_.passTracker(), main_.flags(), PassKind::Breakdown,
                      *main_.ListView1->folderModel(), {}, &stopAsked_);
        RestControl control(pass, *progress_);
        control.setWhat(QStringLiteral("数えています: ") +
                        platform::PathText(QByteArray::fromStdString(path)));
        // The recorder starts at the folder itself, so the folder becomes node 0 of the new tree.
        // The model relies on that when it reads a graft from its root.
        measure::TreeRecorder recorder(path, kKeptTreeBudget);
        measure::CountFolder(path, control, nullptr, &recorder);
        ended = pass.ended();
        if (!ended)
            tree = std::make_shared<const measure::FolderTree>(recorder.finish());
    }
    walking_ = false;
    stop_->setEnabled(false);
    if (closeAfterWalk_) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    progress_->setText(ended ? QStringLiteral("数えるのを中止しました")
                             : QStringLiteral("数え直しました: ") +
                                   platform::PathText(QByteArray::fromStdString(path)));
    // No tree means the walk was stopped. An invalid index means the model was refilled meanwhile
    // and the entry is gone; the new tree is then dropped.
    if (!tree || !folder.isValid())
        return;
    model_->graft(folder, tree);
    tree_->expand(folder);
    // The current entry may be the same as before, in which case no signal comes, but its
    // subfolders and its files are now those of the new tree.
    selectionChanged();
}

void BreakdownWindow::closeEvent(QCloseEvent* event)
{
    if (walking_) {
        // The window's own walk is on the stack: it ends at its next entry, then the window goes.
        stopAsked_ = true;
        // Letting the close through now would delete the window while countRest or countBelow
        // still uses its members. The event is refused, and the walk's own end closes the window
        // again.
        closeAfterWalk_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void BreakdownWindow::selectionChanged()
{
    // The treemap shows the inside of the current entry if it has one, else that of its parent:
    // for a folder without entries the map shows its siblings with it. At the top the parent is
    // invalid, which means the whole. A click in the map skips this, so the map stays put while
    // the list follows.
    if (!selectingFromMap_) {
        const QModelIndex current = tree_->currentIndex().siblingAtColumn(0);
        mapRoot_ = current.isValid() && model_->hasChildren(current) ? QPersistentModelIndex(current)
                   : current.isValid()                               ? QPersistentModelIndex(current.parent())
                                                                     : QPersistentModelIndex();
    }
    showLargestFiles();
    showTreemap();
}

namespace {

struct ListedFile {
    const measure::FolderTree* tree;
    const measure::KeptFile* file;
};

// The size in the measure from which a tree's kept files hold every file of the tree: none (-1)
// when it kept them all; else its kKeptLargestFiles-th largest, as the kept files are the top of
// each measure, and a file not kept is no larger in either.
int64_t KeptFloor(const measure::FolderTree& tree, bool onDisk)
{
    const std::vector<measure::KeptFile>& kept = tree.largestFiles();
    // The kept files are all there are, so the floor is below any size and nothing is filtered
    // out.
    if (tree.empty() || tree.node(0).figures.files <= static_cast<int64_t>(kept.size()))
        return -1;
    // Files exist but none were kept, so nothing can be said about their sizes. This also keeps
    // the subtraction below from running under zero.
    if (kept.empty())
        return std::numeric_limits<int64_t>::max();
    std::vector<int64_t> sizes;
    sizes.reserve(kept.size());
    for (const measure::KeptFile& file : kept)
        sizes.push_back(file.bytes(onDisk));
    // The list may be longer than kKeptLargestFiles, since it joins the tops of two measures. If
    // that limit were 3 and the sizes 90, 70, 50 and 40, the place is 2 and the floor 50: the 40
    // was kept for its other measure. A shorter list gives its smallest size.
    const auto nth =
        sizes.begin() + static_cast<std::ptrdiff_t>(std::min(measure::kKeptLargestFiles, sizes.size()) - 1);
    std::nth_element(sizes.begin(), nth, sizes.end(), std::greater<>());
    return *nth;
}

}  // namespace

// The largest files of the entry selected, or of everything when none is, from the kept lists.
// Of a tree that kept only its largest, only the files within its top in the measure shown are
// listed (a file kept for its size in the other measure may have larger ones not kept beside
// it); where a folder has more, the label says how many are not listed and that none is larger.
void BreakdownWindow::showLargestFiles()
{
    const BreakdownModel::Place place = model_->placeOf(tree_->currentIndex());
    const bool onDisk = model_->onDisk();
    std::vector<ListedFile> listed;
    // The floor is that of the whole tree, even when `wanted` picks a single folder in it, because
    // the files were kept for the tree and not folder by folder. The pointers collected stay good
    // only while the model holds the tree, so they are not stored beyond this call.
    const auto add = [&listed, onDisk](const measure::FolderTree& tree, auto wanted) {
        const int64_t floor = KeptFloor(tree, onDisk);
        for (const measure::KeptFile& file : tree.largestFiles())
            if (file.bytes(onDisk) >= floor && wanted(file))
                listed.push_back({&tree, &file});
        return floor;
    };
    int64_t floor = -1;
    int64_t selectedFiles = 0;
    if (place.tree == nullptr && place.top < 0) {
        // The largest of every row are among the rows' own largest: nothing is left out.
        for (const BreakdownTop& top : model_->tops())
            if (top.tree)
                add(*top.tree, [](const measure::KeptFile&) { return true; });
    } else if (place.tree != nullptr && place.kind == BreakdownModel::Kind::Folder) {
        floor = add(*place.tree,
                    [&](const measure::KeptFile& f) { return place.tree->within(f.folder, place.node); });
        selectedFiles = place.tree->node(place.node).figures.files;
    } else if (place.tree != nullptr && place.kind == BreakdownModel::Kind::OwnFiles) {
        floor = add(*place.tree, [&](const measure::KeptFile& f) { return f.folder == place.node; });
        selectedFiles = place.tree->ownFiles(place.node).files;
    }
    std::sort(listed.begin(), listed.end(), [onDisk](const ListedFile& a, const ListedFile& b) {
        return a.file->bytes(onDisk) > b.file->bytes(onDisk);
    });
    // Several trees together may pass more files than one tree's limit; after the sort the cut
    // takes the smallest.
    if (listed.size() > measure::kKeptLargestFiles)
        listed.resize(measure::kKeptLargestFiles);
    files_->clear();
    QList<QTreeWidgetItem*> items;
    for (const ListedFile& f : listed) {
        const QByteArray path = QByteArray::fromStdString(f.tree->path(*f.file));
        auto* item = new QTreeWidgetItem;
        item->setText(0, platform::DisplayText(path));
        item->setText(1, Grouped(f.file->bytes(onDisk)));
        item->setData(1, Qt::AccessibleTextRole, Grouped(f.file->bytes(onDisk)) + QStringLiteral(" バイト"));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, platform::DateTimeText(QDateTime::fromSecsSinceEpoch(f.file->modified)));
        // The raw path goes along unseen, since the text shown is made for reading.
        // openSelectedFileFolder takes the folder from these bytes.
        item->setData(0, Qt::UserRole, path);
        items.append(item);
    }
    files_->addTopLevelItems(items);
    QString label =
        QStringLiteral("大きいファイル（%1 件、%2）")
            .arg(Grouped(static_cast<int64_t>(items.size())))
            .arg(onDisk ? QStringLiteral("ディスク上のサイズ") : QStringLiteral("ファイルサイズ"));
    // With 500 files in the folder and 100 listed, 400 are reported as not listed. With nothing
    // selected, floor stays -1 and no such note appears.
    const int64_t unlisted = selectedFiles - static_cast<int64_t>(items.size());
    if (floor >= 0 && unlisted > 0) {
        label += QStringLiteral(
                     "　ほかの %1 ファイルは一覧にありません（集計は行ごとに大きい順の %2 件だけを記録します")
                     .arg(Grouped(unlisted), Grouped(static_cast<int64_t>(measure::kKeptLargestFiles)));
        // The largest possible value is KeptFloor's sign that no file was kept; it is no size to
        // show, so the sentence is closed without one.
        label += floor < std::numeric_limits<int64_t>::max()
                     ? QStringLiteral("。どれも %1 バイト以下です）").arg(Grouped(floor))
                     : QStringLiteral("）");
    }
    filesLabel_->setText(label);
    // The list was just filled again and has no current item; choosing one enables the button.
    openFolder_->setEnabled(false);
}

void BreakdownWindow::showTreemap()
{
    mapEntries_.clear();
    std::vector<TreemapEntry> entries;
    const QModelIndex root = mapRoot_;
    const int64_t rootBytes =
        root.isValid() ? root.data(BreakdownModel::kBytesRole).toLongLong() : model_->wholeBytes();
    const auto entryOf = [&](const QModelIndex& index, int64_t whole) {
        TreemapEntry entry;
        entry.name = index.data(Qt::DisplayRole).toString();
        entry.bytes = index.data(BreakdownModel::kBytesRole).toLongLong();
        entry.shareText = Grouped(entry.bytes) + QStringLiteral(" B  ") + ShareText(entry.bytes, whole);
        // The key is the position the index takes on the next line, which is how treemapClicked
        // finds the entry. Both have to be added together, and mapEntries_ is emptied at each
        // redraw.
        entry.key = static_cast<int>(mapEntries_.size());
        mapEntries_.emplace_back(index);
        return entry;
    };
    for (int r = 0; r < model_->rowCount(root); ++r) {
        const QModelIndex child = model_->index(r, 0, root);
        TreemapEntry entry = entryOf(child, rootBytes);
        // Two levels are drawn, and both take their share of the map's root. In a root of 1000
        // bytes, a folder of 400 with a subfolder of 100 shows 40% and 10%, not 25% for the
        // subfolder.
        for (int g = 0; g < model_->rowCount(child); ++g)
            entry.children.push_back(entryOf(model_->index(g, 0, child), rootBytes));
        entries.push_back(std::move(entry));
    }
    treemap_->setEntries(std::move(entries),
                         root.isValid() ? root.data(Qt::DisplayRole).toString() : BreakdownCaption(folder_));
}

void BreakdownWindow::treemapClicked(int key, bool goInto)
{
    // The key is checked against the present list, and the index after it, because the model may
    // have changed since the map was drawn.
    if (key < 0 || key >= static_cast<int>(mapEntries_.size()))
        return;
    const QModelIndex index = mapEntries_[static_cast<size_t>(key)];
    if (!index.isValid())
        return;
    tree_->scrollTo(index);
    if (goInto) {
        tree_->expand(index);
        tree_->setCurrentIndex(index);
        return;
    }
    // The signal of setCurrentIndex runs selectionChanged before the call returns, so the flag
    // covers just this one change. Left set, it would freeze the treemap's root for later choices
    // in the tree.
    selectingFromMap_ = true;
    tree_->setCurrentIndex(index);
    selectingFromMap_ = false;
}

void BreakdownWindow::openSelectedFileFolder()
{
    const QTreeWidgetItem* item = files_->currentItem();
    if (item == nullptr)
        return;
    const QByteArray path = item->data(0, Qt::UserRole).toByteArray();
    // "/a.txt" has its slash at 0 and opens "/", since cutting there would leave an empty path; so
    // does a path without a slash (-1). "/x/y/a.txt" opens "/x/y".
    const qsizetype slash = path.lastIndexOf('/');
    usr::OpenFolderInFileManager(slash <= 0 ? QByteArray("/") : path.left(slash));
}

// The window belongs to `main` and also deletes itself when closed, so the pointer returned is
// good only until then.
BreakdownWindow* OpenBreakdownWindow(TForm1& main, quint64 rowId)
{
    auto* window = new BreakdownWindow(main, rowId);
    window->show();
    return window;
}

}  // namespace ui
