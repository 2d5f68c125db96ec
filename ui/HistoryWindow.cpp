/*
 * Lets the user pick saved lists, reads them into one history and shows that history twice in a
 * window: as a chart and as read-only text. OpenHistoryWindow runs the dialog, the reading and the
 * failure check in that order and builds the window last, so a cancelled dialog or a failed read
 * leaves no window behind. From then on the window works alone: the saved picture comes from the
 * chart, the copied text from the text box.
 */
#include "ui/HistoryWindow.h"

#include "chart/HistoryChartView.h"
#include "platform/Application.h"
#include "platform/FileDialog.h"
#include "platform/PlatformError.h"
#include "platform/WholeFile.h"
#include "report/ResultList.h"
#include "ui/Unit2.h"
#include "usr/BusyCursor.h"
#include "usr/SaveFolder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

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
      figures_(new QPlainTextEdit(this)),
      save_(Button(QStringLiteral("画像として保存"), this)),
      copy_(Button(QStringLiteral("数値をコピー"), this))
{
    // Closing frees the window, so the pointer OpenHistoryWindow returns must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    // An open chart window does not count when Qt checks whether the last window has closed, so it
    // cannot keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(HistoryCaption());
    setAccessibleName(HistoryCaption());
    figures_->setReadOnly(true);
    figures_->setLineWrapMode(QPlainTextEdit::NoWrap);
    figures_->setPlainText(QString::fromUtf8(report::JoinLinesCrLf(report::HistoryLines(history))));
    figures_->setAccessibleName(QStringLiteral("推移の数値"));
    auto* close = Button(QStringLiteral("閉じる"), this);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(chart_);
    splitter->addWidget(figures_);
    // The 0 is the chart's index in the splitter, the 3 its stretch: extra height goes to the
    // chart.
    splitter->setStretchFactor(0, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addWidget(copy_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addLayout(buttons);
    resize(chart::kPictureSize + QSize(0, 200));

    // saveImage throws when it fails, and an exception must not leave a slot into Qt's event loop,
    // hence the guarded call.
    connect(save_, &QPushButton::clicked, this, [this] { platform::RunGuarded([this] { saveImage(); }); });
    connect(copy_, &QPushButton::clicked, this, [this] { copyFigures(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void HistoryWindow::saveImage()
{
    const QByteArray path =
        platform::ChooseFileToSave(this, {QStringLiteral("画像として保存"),
                                          usr::SaveFolder(usr::SavedFile::ResultList) + "/推移グラフ.png",
                                          QStringLiteral("PNG 画像 (*.png)")});
    if (path.isEmpty())
        return;
    // The picture is made before the file is touched: when that fails, a file already at the path
    // keeps its content.
    const QByteArray png = chart_->png();
    if (png.isEmpty())
        throw platform::PlatformError(platform::CannotCreateFileText(QString::fromUtf8(path)));
    platform::WriteWholeFileOrThrow(path, png, platform::FileAccess::Ordinary);
}

// Takes the whole text, whatever is selected. The lines were set with CR LF, but toPlainText gives
// them back with '\n'.
void HistoryWindow::copyFigures() { QGuiApplication::clipboard()->setText(figures_->toPlainText()); }

HistoryWindow* OpenHistoryWindow(QWidget* owner, const QByteArray& countedFolder,
                                 std::optional<int64_t> limitBytes)
{
    const QByteArray saveFolder = usr::SaveFolder(usr::SavedFile::ResultList);
    const QList<QByteArray> chosen =
        platform::ChooseFilesToOpen(owner, {{QStringLiteral("推移を見る結果一覧を選ぶ"), saveFolder,
                                             QStringLiteral("結果一覧 (*.txt);;すべてのファイル (*)")},
                                            report::SavedListsOf(saveFolder, countedFolder)});
    if (chosen.isEmpty())
        return nullptr;
    // Begun after the dialog, so that choosing files does not happen under a busy cursor.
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
