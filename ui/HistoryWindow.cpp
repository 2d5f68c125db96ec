/*
 * Charts several saved result lists over time in a window of its own, with a checkable legend
 * beside the chart and the figures as text below. OpenHistoryWindow picks and reads the lists
 * before it builds the window, so a cancelled dialog or a failed read leaves no window behind.
 * Legend rows and chart series share one index; a change on either side is passed to the other by
 * that index. The constructor's order matters: the legend is filled before it is measured, and the
 * window is sized before the splitter divides its height.
 */
#include "ui/HistoryWindow.h"

#include "chart/HistoryChartView.h"
#include "platform/Application.h"
#include "platform/FileDialog.h"
#include "platform/PlatformError.h"
#include "platform/WholeFile.h"
#include "report/ResultList.h"
#include "ui/LineView.h"
#include "ui/TextColumns.h"
#include "ui/Unit2.h"
#include "usr/BusyCursor.h"
#include "usr/SaveFolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLegend>
#include <QLineSeries>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <algorithm>

namespace ui {
namespace {

QPushButton* Button(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    return button;
}

}  // namespace

QString HistoryCaption() { return QStringLiteral("推移グラフ"); }

HistoryWindow::HistoryWindow(const report::History& history, std::optional<int64_t> limitBytes,
                             QWidget* owner)
    : QWidget(owner, Qt::Window),
      chart_(new chart::HistoryChartView(history, limitBytes, this)),
      figures_(new LineView(this)),
      legend_(new QListWidget(this)),
      save_(Button(QStringLiteral("画像として保存"), this)),
      copy_(Button(QStringLiteral("数値をコピー"), this))
{
    // Closing deletes the window, so the pointer OpenHistoryWindow returned must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(HistoryCaption());
    setAccessibleName(HistoryCaption());
    // The figures in columns, each value under its list's date; names as the table shows them.
    figures_->setText(report::JoinLinesCrLf(report::HistoryLines(history)));
    SetColumnStops(*figures_);
    figures_->setAccessibleName(QStringLiteral("推移の数値"));
    figures_->setMinimumHeight(60);
    legend_->setAccessibleName(QStringLiteral("凡例"));
    fillLegend();
    // The list is the window's legend, for the mouse and the keys alike; the chart's own would
    // only take the chart's room (the saved picture keeps it).
    chart_->chart()->legend()->hide();
    // Measured after fillLegend, since the width comes from the entries. Room for a scroll bar is
    // included, so that one appearing does not cover the names. fitOnScreen later reads this fixed
    // width as the legend's minimumWidth.
    legend_->setFixedWidth(legend_->sizeHintForColumn(0) + 2 * legend_->frameWidth() +
                           legend_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, legend_));
    auto* close = Button(QStringLiteral("閉じる"), this);

    auto* top = new QWidget(this);
    auto* beside = new QHBoxLayout(top);
    beside->setContentsMargins(0, 0, 0, 0);
    beside->addWidget(chart_, 1);
    beside->addWidget(legend_);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(top);
    splitter->addWidget(figures_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addWidget(copy_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addLayout(buttons);
    fitOnScreen(owner);
    // Needs the height fitOnScreen has set: 800 gives 600 and 200. The button row takes part of
    // that height, and QSplitter then fits the two sizes to its own in proportion. The stretch
    // factors share out later resizes.
    splitter->setSizes({height() * 3 / 4, height() / 4});

    // saveImage can throw, and an exception must not travel through Qt's signal delivery.
    connect(save_, &QPushButton::clicked, this, [this] { platform::RunGuarded([this] { saveImage(); }); });
    connect(copy_, &QPushButton::clicked, this, [this] { copyFigures(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

// An entry per series: its colour, its name, checked while shown; a screen reader hears the
// line's oldest and newest figure. Space (or a click) hides and shows the line, as a click on
// the chart's own legend does, and each follows the other.
void HistoryWindow::fillLegend()
{
    const QStringList summaries = chart_->linesText().split(QLatin1Char('\n'));
    const QList<QAbstractSeries*> all = chart_->chart()->series();
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Giving the list as parent appends the item, so row i stands for series i.
        auto* item = new QListWidgetItem(all[i]->name(), legend_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        if (const auto* line = qobject_cast<QLineSeries*>(all[i])) {
            QPixmap swatch(12, 12);
            swatch.fill(line->pen().color());
            item->setIcon(QIcon(swatch));
        }
        // Relies on linesText having its lines in series order; a series without a line falls back
        // to its name.
        item->setData(Qt::AccessibleTextRole, summaries.value(i, all[i]->name()));
    }
    // With a current row, Space has an entry to act on as soon as the list gets the focus.
    if (legend_->count() > 0)
        legend_->setCurrentRow(0);
    // Connected only after the filling, so that setting up the entries does not call back into the
    // chart.
    connect(legend_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        chart_->setLineVisible(legend_->row(item), item->checkState() == Qt::Checked);
    });
    connect(chart_, &chart::HistoryChartView::lineVisibilityChanged, this, [this](int index, bool visible) {
        if (QListWidgetItem* item = legend_->item(index)) {
            // Without the blocker, setting the check state would emit itemChanged and call
            // setLineVisible again. The row still repaints, because the view follows its model,
            // whose signals are not blocked.
            const QSignalBlocker quiet(legend_);
            item->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
        }
    });
}

// As large as the picture and its figures ask, within the free area of the owner's screen (its
// frame as wide as the owner's), centred there: at 1280 x 800 its buttons fell off the screen.
void HistoryWindow::fitOnScreen(const QWidget* owner)
{
    const QScreen* screen =
        owner != nullptr && owner->screen() != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    QSize wanted = chart::kPictureSize + QSize(legend_->minimumWidth() + 40, 220);
    if (screen == nullptr) {
        resize(wanted);
        return;
    }
    const QSize frame = owner != nullptr ? owner->frameGeometry().size() - owner->size() : QSize(0, 0);
    const QRect free = screen->availableGeometry();
    // The minimum is applied last, so on a very small screen it wins over the free area. With 1280
    // x 800 free and a 16 x 39 frame, the limit is 1264 x 761.
    wanted = wanted.boundedTo(free.size() - frame).expandedTo(minimumSizeHint());
    resize(wanted);
    // move() places the frame's corner, so the frame counts in the centring: 1920 free, 1200
    // wanted and 16 of frame give a left offset of 352. A window larger than the free area starts
    // at its top left corner.
    move(free.left() + std::max(0, (free.width() - wanted.width() - frame.width()) / 2),
         free.top() + std::max(0, (free.height() - wanted.height() - frame.height()) / 2));
}

void HistoryWindow::saveImage()
{
    const QByteArray path =
        platform::ChooseFileToSave(this, {QStringLiteral("画像として保存"),
                                          usr::SaveFolder(usr::SavedFile::ResultList) + "/推移グラフ.png",
                                          QStringLiteral("PNG 画像 (*.png)")});
    if (path.isEmpty())
        return;
    const QByteArray png = chart_->png();
    // Thrown before anything is written, so a file already at that path keeps its contents.
    if (png.isEmpty())
        throw platform::PlatformError(platform::CannotCreateFileText(QString::fromUtf8(path)));
    platform::WriteWholeFileOrThrow(path, png, platform::FileAccess::Ordinary);
}

// Takes the whole text whatever is selected, with lines joined by a bare line feed instead of the
// CR LF that setText was given.
void HistoryWindow::copyFigures() { QGuiApplication::clipboard()->setText(figures_->plainText()); }

HistoryWindow* OpenHistoryWindow(QWidget* owner, const QByteArray& countedFolder,
                                 std::optional<int64_t> limitBytes)
{
    // One folder serves both as the dialog's starting place and as the source of the preselected
    // lists.
    const QByteArray saveFolder = usr::SaveFolder(usr::SavedFile::ResultList);
    const QList<QByteArray> chosen =
        platform::ChooseFilesToOpen(owner, {{QStringLiteral("推移を見る結果一覧を選ぶ"), saveFolder,
                                             QStringLiteral("結果一覧 (*.txt);;すべてのファイル (*)")},
                                            report::SavedListsOf(saveFolder, countedFolder)});
    if (chosen.isEmpty())
        return nullptr;
    // Starts after the dialog, which would otherwise be used under a busy cursor.
    usr::BusyCursorScope busy;
    const report::HistoryRead read = report::ReadHistory(chosen);
    if (!read.failure.isEmpty())
        throw platform::PlatformError(read.failure);
    auto* window = new HistoryWindow(read.history, limitBytes, owner);
    busy.end();
    window->show();
    return window;
}

}  // namespace ui
