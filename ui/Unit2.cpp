#include "ui/Unit2.h"

#include "platform/Application.h"
#include "platform/DisplayName.h"
#include "platform/FileDialog.h"
#include "platform/Memory.h"
#include "platform/MessageBox.h"
#include "platform/PlatformError.h"
#include "report/ResultList.h"
#include "ui/TextColumns.h"
#include "usr/AssociatedApp.h"
#include "usr/ProgramFolder.h"
#include "usr/ReadMeFile.h"
#include "usr/SaveFolder.h"

#include "platform/SystemPaths.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace ui {
namespace {

QByteArray Digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QFont ViewerFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
    font.setPixelSize(12);
    return font;
}

QAction* AddItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(caption);
    action->setShortcut(shortcut);
    // The viewer's text control dispatches the keys itself (see eventFilter), so the action's
    // own shortcut must not fire as well.
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

// Every line end (CR LF, LF alone, CR alone) as CR LF.
QByteArray WithCrLfLineEnds(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 32);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// The first `most` bytes of a text that is longer, cut after their last line end (else before
// a character that UTF-8 would continue), and a line that says where the text was cut.
QByteArray FirstPartOf(QByteArray bytes, qsizetype most)
{
    qsizetype end = bytes.lastIndexOf('\n', most - 1) + 1;
    if (end == 0) {
        end = most;
        while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
    }
    bytes.truncate(end);
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    return bytes + QStringLiteral("（ファイルが %1 MB を超えるため、ここまでを表示しています）\n")
                       .arg(most / (qsizetype{1024} * 1024))
                       .toUtf8();
}

// Report viewers take the main window's outer size; the frames being alike, equal client
// sizes give it.
void PlaceBesideMainWindow(QWidget& viewer, const QWidget& mainWindow)
{
    viewer.move(mainWindow.pos() + QPoint(20, 20));
    viewer.resize(mainWindow.size());
}

// A report of columns opens wide enough for them, its last column (the path) whole where the
// screen's free area allows, never narrower than the main window: at the main window's width a
// long name broke every row into pieces. The frame is taken to be as wide as the main window's.
void WidenForColumns(TForm2& viewer, const QWidget& mainWindow)
{
    if (viewer.columnsWidth() <= 0)
        return;
    const LineView& view = *viewer.RichEdit1;
    const int chrome = 2 * LineView::kTextMargin + 2 * view.frameWidth() +
                       view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
    const int wanted = static_cast<int>(std::ceil(viewer.columnsWidth())) + chrome;
    const QScreen* screen =
        mainWindow.screen() != nullptr ? mainWindow.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const int frame = std::max(0, mainWindow.frameGeometry().width() - mainWindow.width());
    const int room = screen->availableGeometry().width() - frame;
    viewer.resize(std::max(viewer.width(), std::min(wanted, room)), viewer.height());
}

void BringToFront(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

TForm2::TForm2(QWidget* owner)
    : QWidget(owner, Qt::Window),
      RichEdit1(new LineView(this)),
      PopupMenu1(new QMenu(this)),
      Copy1(AddItem(PopupMenu1, QStringLiteral("コピー"), QKeySequence(Qt::CTRL | Qt::Key_C))),
      N1(AddItem(PopupMenu1, QStringLiteral("オールコピー"), QKeySequence(Qt::CTRL | Qt::Key_A))),
      N2(PopupMenu1->addSeparator()),
      Memo1(AddItem(PopupMenu1, QStringLiteral("メモ帳へ"), QKeySequence(Qt::CTRL | Qt::Key_W))),
      Save1(AddItem(PopupMenu1, QStringLiteral("名前を付けて保存…"), QKeySequence(Qt::CTRL | Qt::Key_S)))
{
    setFont(ViewerFont());

    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    RichEdit1->installEventFilter(this);
    connect(RichEdit1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(RichEdit1->viewport()->mapToGlobal(at)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RichEdit1);

    connect(Copy1, &QAction::triggered, this, [this] { platform::RunGuarded([this] { Copy1Click(); }); });
    connect(N1, &QAction::triggered, this, [this] { platform::RunGuarded([this] { N1Click(); }); });
    connect(Memo1, &QAction::triggered, this, [this] { platform::RunGuarded([this] { Memo1Click(); }); });
    connect(Save1, &QAction::triggered, this, [this] { platform::RunGuarded([this] { Save1Click(); }); });
}

// A viewer lives until the program ends, so this is where its "fflist.txt" files go: the
// editor was started asynchronously and may read a file at any time before. A file the user
// has saved over in the editor since is not ours any more and stays.
TForm2::~TForm2() { removeHandedFiles(); }

void TForm2::removeHandedFiles() const
{
    for (const HandedFile& file : handed_) {
        QByteArray now;
        if (platform::ReadWholeFile(file.path, now) != platform::ReadResult::Read ||
            now.size() != file.size || Digest(now) != file.digest)
            continue;
        platform::RemoveFile(file.path);
    }
}

QList<QByteArray> TForm2::handedFiles() const
{
    QList<QByteArray> paths;
    for (const HandedFile& file : handed_)
        paths.append(file.path);
    return paths;
}

// Nothing selected leaves the clipboard as it was, rather than emptying it.
void TForm2::Copy1Click()
{
    if (RichEdit1->hasSelection())
        QGuiApplication::clipboard()->setText(RichEdit1->selectedText());
}

// The text as the control shows it, names readable; the bytes stay for the files written.
void TForm2::N1Click() { QGuiApplication::clipboard()->setText(platform::DisplayText(bytes_)); }

void TForm2::Memo1Click()
{
    setPlainText(true);
    const QByteArray written = platform::TextFileBytes(bytes_);
    const QByteArray path = platform::WriteNewWholeFileOrThrow(
        usr::SavePath(usr::SavedFile::HandedFile, QByteArrayLiteral("fflist.txt")), written,
        platform::FileAccess::OwnerOnly);
    handed_.push_back(HandedFile{path, written.size(), Digest(written)});
    usr::OpenWithAssociatedApp(path);
}

void TForm2::Save1Click()
{
    QByteArray proposed = usr::SaveFolder(usr::SavedFile::ResultList) + '/';
    if (saveName_)
        proposed += saveName_();
    const QByteArray chosen =
        platform::ChooseFileToSave(this, {QStringLiteral("名前を付けて保存"), proposed,
                                          QStringLiteral("テキスト (*.txt);;すべてのファイル (*)"), false});
    if (chosen.isEmpty())
        return;
    setPlainText(true);
    bool taken = false;
    const platform::WholeFileResult result = platform::WriteWholeFileUnlessTaken(
        chosen, platform::TextFileBytes(bytes_), platform::FileAccess::Ordinary, taken);
    if (result == platform::WholeFileResult::Written)
        return;
    if (!taken)
        platform::ThrowWriteFailure(result, chosen);
    if (platform::AskYesNo(
            QStringLiteral("%1 は既にあります。\n置き換えますか?").arg(platform::NameForMessage(chosen))))
        saveToFile(chosen, platform::FileAccess::Ordinary);
}

void TForm2::setTextBytes(QByteArray bytes)
{
    bytes_ = std::move(bytes);
    RichEdit1->setText(bytes_);
    setTabStops();
}

void TForm2::setTabStops() { columnsWidth_ = SetColumnStops(*RichEdit1); }

QString TForm2::firstDisplayLine() const { return RichEdit1->firstDisplayLine(); }

void TForm2::loadFromFile(const QByteArray& path)
{
    QByteArray bytes;
    switch (platform::ReadFileStart(path, kMostLoadedBytes + 1, bytes)) {
    case platform::ReadResult::Read:
        if (bytes.size() > kMostLoadedBytes)
            bytes = FirstPartOf(std::move(bytes), kMostLoadedBytes);
        setTextBytes(WithCrLfLineEnds(bytes));
        return;
    case platform::ReadResult::CannotOpen:
        throw platform::PlatformError(platform::CannotOpenFileText(platform::NameForMessage(path)));
    case platform::ReadResult::ReadFailed:
        throw platform::PlatformError(platform::StreamReadErrorText());
    }
}

void TForm2::saveToFile(const QByteArray& path, platform::FileAccess access) const
{
    platform::WriteWholeFileOrThrow(path, platform::TextFileBytes(bytes_), access);
}

void TForm2::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (!releaseOnClose_ || !event->isAccepted())
        return;
    bytes_ = QByteArray();
    RichEdit1->clear();
    // The window itself goes once it is hidden, after this event: its buffers and the
    // display's resources for it.
    QMetaObject::invokeMethod(this, &TForm2::releaseWindow, Qt::QueuedConnection);
}

void TForm2::releaseWindow()
{
    if (isVisible())
        return;
    destroy();
    platform::ReturnFreedMemory();
}

void TForm2::showEvent(QShowEvent* event)
{
    if (!shownBefore_) {
        shownBefore_ = true;
        centreOnScreen();
    }
    QWidget::showEvent(event);
}

// The primary screen, or the one that holds the active window; fractions dropped, an edge
// that would fall off the screen put at its left or top.
void TForm2::centreOnScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (const QWidget* active = QApplication::activeWindow(); active != nullptr && active->screen())
        screen = active->screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    move(area.left() + std::max(0, (area.width() - outer.width()) / 2),
         area.top() + std::max(0, (area.height() - outer.height()) / 2));
}

// Ctrl+C, Ctrl+A, Ctrl+W and Ctrl+S run the menu's commands while the text has the focus (Ctrl+A
// copies everything; it does not select). Escape closes the viewer as its close button does.
bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != RichEdit1 ||
        (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
        return QWidget::eventFilter(watched, event);
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    // Shift+F10 opens the menu at the caret, as the Menu key does.
    if (pressed == QKeySequence(Qt::SHIFT | Qt::Key_F10)) {
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            const std::optional<QRectF> caret = RichEdit1->cursorRect(RichEdit1->caret());
            const QPoint at = caret ? caret->center().toPoint() : RichEdit1->viewport()->rect().center();
            PopupMenu1->popup(RichEdit1->viewport()->mapToGlobal(at));
        }
        return true;
    }
    if (pressed == QKeySequence(Qt::Key_Escape)) {
        event->accept();
        if (event->type() == QEvent::KeyPress)
            close();
        return true;
    }
    for (QAction* action : {Copy1, N1, Memo1, Save1}) {
        if (action->shortcut() != pressed)
            continue;
        event->accept();
        if (event->type() == QEvent::KeyPress)
            action->trigger();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

std::unique_ptr<TForm2> MakeForm2()
{
    auto form2 = std::make_unique<TForm2>();
    form2->setAttribute(Qt::WA_QuitOnClose, false);
    return form2;
}

void RemoveHandedFiles(const QWidget& mainWindow, const TForm2& form2)
{
    form2.removeHandedFiles();
    for (const TForm2* viewer : mainWindow.findChildren<TForm2*>())
        viewer->removeHandedFiles();
}

TForm2* OpenReportViewer(QWidget* mainWindow, const QList<QByteArray>& lines,
                         const CaptionMaker& captionMaker)
{
    return OpenReportViewerWithText(mainWindow, report::JoinLinesCrLf(lines), captionMaker);
}

TForm2* OpenReportViewerWithText(QWidget* mainWindow, QByteArray text, const CaptionMaker& captionMaker)
{
    auto* viewer = new TForm2(mainWindow);
    viewer->setReleaseOnClose(true);
    PlaceBesideMainWindow(*viewer, *mainWindow);
    viewer->setTextBytes(std::move(text));
    WidenForColumns(*viewer, *mainWindow);
    BringToFront(*viewer);
    // The first display line exists only once the control has its width, that is once shown;
    // the caption follows before anything is painted.
    viewer->setWindowTitle(captionMaker(viewer->firstDisplayLine()));
    return viewer;
}

void ShowReadMe(TForm2& form2, const QWidget& mainWindow)
{
    form2.setWindowTitle(QStringLiteral("Morvik(フォルダーの容量チェッカー) ReadMe"));
    PlaceBesideMainWindow(form2, mainWindow);
    form2.loadFromFile(usr::ReadMePath());
    BringToFront(form2);
}

}  // namespace ui
