#include "ui/Unit1.h"

#include "measure/CountFolder.h"
#include "measure/DirSearch.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DisplayName.h"
#include "platform/FileDialog.h"
#include "platform/FolderWatch.h"
#include "platform/MemoryShortage.h"
#include "platform/MessageBox.h"
#include "platform/PathKind.h"
#include "platform/PlatformError.h"
#include "platform/Regional.h"
#include "platform/ScopedOverride.h"
#include "platform/StandardStreams.h"
#include "platform/SystemPaths.h"
#include "platform/SystemShutdown.h"
#include "report/Comparison.h"
#include "report/FileList.h"
#include "report/NumberText.h"
#include "report/ResultList.h"
#include "ui/Breakdown.h"
#include "ui/BreakdownWindow.h"
#include "ui/CommandLine.h"
#include "ui/CountProgress.h"
#include "ui/Countdown.h"
#include "ui/DirectoryListBox.h"
#include "ui/DriveComboBox.h"
#include "ui/FolderLabel.h"
#include "ui/FolderTable.h"
#include "ui/HistoryWindow.h"
#include "ui/MarkImages.h"
#include "ui/Reports.h"
#include "ui/SharedFlags.h"
#include "ui/Unit2.h"
#include "ui/UpDown.h"
#include "usr/AssociatedApp.h"
#include "usr/BusyCursor.h"
#include "usr/SaveFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTranslator>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const QString kDiskCaption = QStringLiteral("開始(ディスク上)");
const QString kFileCaption = QStringLiteral("開始(File)");
const QString kTotalCaption = QStringLiteral("(合計)");

// A label sizes its width to its text; its height stays as placed.
void FitWidth(QLabel* label) { label->resize(label->sizeHint().width(), label->height()); }

// A label is at least as tall as its font's line, so that no glyph is clipped; a taller line
// grows upward and keeps the bottom edge of the place given.
void PlaceLabel(QLabel* label, int left, int top, int width, int height)
{
    const int lineHeight = std::max(height, label->fontMetrics().height());
    label->setGeometry(left, top + height - lineHeight, width, lineHeight);
}

// A row of the table as the reports read it, its path under `folder`: its figures only when
// the last pass counted it.
report::ReportRow ReportRowAt(const ui::FolderTable& table, int position, const QByteArray& folder)
{
    const ui::FolderRow& row = table.rowAt(position);
    return {row.name, row.mark, table.folderModel()->currentFigures(position),
            ui::JoinFolderPath(folder, row.name)};
}

}  // namespace

bool ui::LoadQtJapanese(QTranslator& translator)
{
    return translator.load(QStringLiteral("qtbase_ja"), platform::QtTranslationsFolder());
}

TForm1::TForm1(QList<QByteArray> parameters, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      parameters_(std::move(parameters)),
      passes_([this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); }),
      kept_(std::make_shared<ui::KeptCount>()),
      watch_(std::make_unique<platform::FolderWatch>(
          [this] { platform::RunGuarded([this] { followFolder(); }); })),
      keptTreeBudget_(ui::kKeptTreeBudget)
{
    // Noto's Latin letters stay crisp at 12 pixels where IPAGothic's blur; IPAGothic is what a
    // system without Noto has.
    QFont font;
    font.setFamilies(
        {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic")});
    font.setPixelSize(12);
    setFont(font);

    createControls();
    placeControls();
    setTabOrderChain();
    connectHandlers();
    watchPointerAndMenu();
    FormCreate();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm1::~TForm1() = default;

void TForm1::createControls()
{
    DriveComboBox1 = new ui::DriveComboBox(this);
    DirectoryListBox1 = new ui::DirectoryListBox(this);
    Label1 = new ui::FolderLabel(this);
    DiskSizBTN = new QPushButton(kDiskCaption, this);
    FileSizBTN = new QPushButton(kFileCaption, this);
    Button4 = new QPushButton(QStringLiteral("結果一覧(Text)"), this);
    Button2 = new QPushButton(QStringLiteral("カウント中止"), this);
    Button3 = new QPushButton(QStringLiteral("選択フォルダ内ファイル一覧"), this);
    GroupBox1 = new QGroupBox(QStringLiteral("フォルダリストのソート"), this);
    RadioButton1 = new QRadioButton(QStringLiteral("名前順"), GroupBox1);
    RadioButton2 = new QRadioButton(QStringLiteral("サイズ：降順(大→小)"), GroupBox1);
    RadioButton3 = new QRadioButton(QStringLiteral("サイズ：昇順(小→大)"), GroupBox1);
    GroupBox2 = new QGroupBox(QStringLiteral("ファイル一覧"), this);
    RadioButton4 = new QRadioButton(QStringLiteral("名前のみ"), GroupBox2);
    RadioButton5 = new QRadioButton(QStringLiteral("詳細あり"), GroupBox2);
    GroupBox3 = new QGroupBox(this);
    CheckBox1 = new QCheckBox(GroupBox3);
    Edit1 = new QLineEdit(GroupBox3);
    UpDown1 = new ui::UpDown(GroupBox3);
    Label3 = new QLabel(QStringLiteral("MB"), GroupBox3);
    // The unit has 12 pixels to the box's edge, the width of two half-width letters.
    QFont unitFont = font();
    unitFont.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")});
    Label3->setFont(unitFont);
    ListView1 = new ui::FolderTable(this);
    Label2 = new QLabel(QStringLiteral("（フォルダの数）"), this);
    Label4 = new QLabel(kTotalCaption, this);
    PopupMenu1 = new QMenu(this);
    FolderOpen1 = PopupMenu1->addAction(QStringLiteral("Folder Open"));
    Compare1 = PopupMenu1->addAction(QStringLiteral("前回と比較"));
    History1 = PopupMenu1->addAction(ui::HistoryCaption());
    Breakdown1 = PopupMenu1->addAction(QStringLiteral("内訳"));
    ReadMe1 = PopupMenu1->addAction(QStringLiteral("ReadMe"));
    PopupMenu1->setFont(font());

    // Enter on a focused button presses it, as Space does.
    for (QPushButton* button : {DiskSizBTN, FileSizBTN, Button4, Button2, Button3})
        button->setAutoDefault(true);
    Button2->setEnabled(false);
    Button3->setEnabled(false);
    Button3->setToolTip(QStringLiteral("結果は、クリップボードに入ります。"));
    RadioButton1->setChecked(true);
    RadioButton4->setChecked(true);
    // Some styles start a captioned box's frame below a caption as tall as the font's line, which
    // runs it through the first button placed 13 pixels down; here the caption sits on the frame's
    // top line, half a line down, clear of the buttons.
    for (QGroupBox* box : {GroupBox1, GroupBox2})
        box->setStyleSheet(
            QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px;"
                           " margin-top: 6px; }"
                           "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));
    CheckBox1->setToolTip(QStringLiteral("指定容量チェック"));
    nameUncaptionedControls();
    UpDown1->setBuddy(Edit1);
    UpDown1->setPosition(100);
    DriveComboBox1->setDirList(DirectoryListBox1);
}

// What a screen reader says for the controls that show no caption of their own: the hint where
// the control has one, else the words of what it sets.
void TForm1::nameUncaptionedControls()
{
    DriveComboBox1->setAccessibleName(QStringLiteral("ドライブ"));
    GroupBox3->setAccessibleName(QStringLiteral("指定容量"));
    CheckBox1->setAccessibleName(CheckBox1->toolTip());
    Edit1->setAccessibleName(QStringLiteral("指定容量(MB)"));
    UpDown1->setAccessibleName(QStringLiteral("指定容量の増減"));
    ListView1->setAccessibleName(QStringLiteral("フォルダ一覧"));
    ListView1->setAccessibleDescription(QString::fromUtf16(ui::kShareMeaning));
}

void TForm1::placeControls()
{
    DriveComboBox1->setGeometry(0, 0, 329, 18);
    DirectoryListBox1->setGeometry(0, 18, 329, 109);
    PlaceLabel(Label1, 4, 128, 204, 12);
    DiskSizBTN->setGeometry(331, 1, 120, 25);
    FileSizBTN->setGeometry(452, 1, 75, 25);
    Button4->setGeometry(528, 1, 89, 25);
    Button2->setGeometry(331, 27, 86, 25);
    Button3->setGeometry(418, 27, 199, 25);
    GroupBox1->setGeometry(335, 56, 153, 73);
    RadioButton1->setGeometry(9, 13, 115, 17);
    RadioButton2->setGeometry(9, 31, 141, 17);
    RadioButton3->setGeometry(9, 48, 141, 17);
    GroupBox2->setGeometry(491, 56, 124, 48);
    RadioButton4->setGeometry(8, 14, 72, 17);
    RadioButton5->setGeometry(8, 29, 73, 17);
    GroupBox3->setGeometry(491, 103, 124, 26);
    CheckBox1->setGeometry(5, 7, 15, 17);
    Edit1->setGeometry(24, 7, 49, 16);
    UpDown1->setGeometry(73, 7, 32, 16);
    PlaceLabel(Label3, 109, 11, 12, 12);
    ListView1->setGeometry(0, 144, 614, 161);
    PlaceLabel(Label2, 3, 312, 96, 12);
    PlaceLabel(Label4, 112, 312, 36, 12);
    // The labels size themselves to their text.
    DirectoryListBox1->setDirLabel(Label1);
    FitWidth(Label3);
    FitWidth(Label2);
    FitWidth(Label4);
}

void TForm1::setTabOrderChain()
{
    const QList<QWidget*> chain = {DriveComboBox1, DirectoryListBox1, DiskSizBTN,   Button2,
                                   Button4,        Button3,           RadioButton1, RadioButton2,
                                   RadioButton3,   RadioButton4,      RadioButton5, UpDown1,
                                   Edit1,          CheckBox1,         ListView1,    FileSizBTN};
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void TForm1::connectHandlers()
{
    // Each handler runs under the default error handling; a failure ends only that handler.
    auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { platform::RunGuarded([this, handler] { (this->*handler)(); }); };
    };
    auto whenChecked = [this](void (TForm1::*handler)()) {
        return [this, handler](bool checked) {
            if (checked)
                platform::RunGuarded([this, handler] { (this->*handler)(); });
        };
    };
    connect(DiskSizBTN, &QPushButton::clicked, this, guarded(&TForm1::DiskSizBTNClick));
    connect(FileSizBTN, &QPushButton::clicked, this, guarded(&TForm1::FileSizBTNClick));
    connect(Button2, &QPushButton::clicked, this, guarded(&TForm1::Button2Click));
    connect(Button3, &QPushButton::clicked, this, guarded(&TForm1::Button3Click));
    connect(Button4, &QPushButton::clicked, this,
            [this] { platform::RunGuarded([this] { Button4Click(); }); });
    connect(RadioButton1, &QRadioButton::toggled, this, whenChecked(&TForm1::RadioButton1Click));
    connect(RadioButton2, &QRadioButton::toggled, this, whenChecked(&TForm1::RadioButton2Click));
    connect(RadioButton3, &QRadioButton::toggled, this, whenChecked(&TForm1::RadioButton3Click));
    connect(CheckBox1, &QCheckBox::toggled, this, guarded(&TForm1::CheckBox1Click));
    connect(Edit1, &QLineEdit::textChanged, this, guarded(&TForm1::Edit1Change));
    connect(UpDown1, &ui::UpDown::changing, this, [this](bool& allowChange) {
        platform::RunGuarded([this, &allowChange] { UpDown1Changing(allowChange); });
    });
    connect(DirectoryListBox1, &ui::DirectoryListBox::changed, this,
            guarded(&TForm1::DirectoryListBox1Change));
    // Every change of the selection, by pointer, keys or Ctrl+A, brings the total up to date.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            guarded(&TForm1::ListView1Click));
    connect(ListView1, &ui::FolderTable::orderClicked, this, &TForm1::orderByHeader);
    connect(FolderOpen1, &QAction::triggered, this, guarded(&TForm1::FolderOpen1Click));
    connect(Compare1, &QAction::triggered, this, guarded(&TForm1::Compare1Click));
    connect(History1, &QAction::triggered, this, guarded(&TForm1::History1Click));
    connect(Breakdown1, &QAction::triggered, this, guarded(&TForm1::Breakdown1Click));
    // A double click on a counted row shows its breakdown; Enter does too (eventFilter).
    connect(ListView1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        platform::RunGuarded([this, index] { openBreakdownOf(index); });
    });
    connect(ReadMe1, &QAction::triggered, this, guarded(&TForm1::ReadMe1Click));
}

// Pointer moves and right clicks over the window and every control come through
// eventFilter(): the moves decide whether "Folder Open" is offered, and every right click
// opens PopupMenu1 in place of a control's own menu.
void TForm1::watchPointerAndMenu()
{
    setMouseTracking(true);
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child == PopupMenu1 || PopupMenu1->isAncestorOf(child))
            continue;
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
}

namespace {

// The keys that ask for a control's pop-up menu: the Menu key and Shift+F10.
bool IsMenuKey(const QKeyEvent& key)
{
    return key.keyCombination() == QKeyCombination(Qt::Key_Menu) ||
           key.keyCombination() == QKeyCombination(Qt::ShiftModifier, Qt::Key_F10);
}

}  // namespace

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        // A move that a control left unhandled travels on to its parents; only the control
        // under the pointer (the one without a child there) answers it.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (widget->childAt(at) != nullptr)
            return QWidget::eventFilter(watched, event);
        if (widget == ListView1 || ListView1->isAncestorOf(widget))
            ListView1MouseMove();
        else if (widget == Button2)
            Button2MouseMove();
        else if (widget != DriveComboBox1 && !DriveComboBox1->isAncestorOf(widget))
            DirectoryListBox1MouseMove();
    } else if (event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->keyCombination() == QKeyCombination(Qt::Key_F5)) {
        // F5 anywhere in the window lists the current folder again, as a file manager does.
        DirectoryListBox1->refresh();
        return true;
    } else if (event->type() == QEvent::KeyPress && watched == ListView1 &&
               (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter)) {
        platform::RunGuarded([this] { openBreakdownOf(ListView1->currentIndex()); });
        return true;
    } else if (event->type() == QEvent::KeyPress && IsMenuKey(*static_cast<QKeyEvent*>(event))) {
        popupFromKeyboard(widget);
        return true;
    } else if (event->type() == QEvent::ContextMenu) {
        const auto* asked = static_cast<QContextMenuEvent*>(event);
        if (asked->reason() == QContextMenuEvent::Keyboard)
            popupFromKeyboard(widget);
        else
            PopupMenu1->popup(asked->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The menu asked for from the keyboard (the Menu key, Shift+F10, which go to the focused
// control) opens at that control, at the table's current row when it is the table. Its "Folder
// Open" follows the focus there, not the pointer: offered when a row of the table is selected.
void TForm1::popupFromKeyboard(QWidget* focused)
{
    const bool onTable = focused == ListView1 || ListView1->isAncestorOf(focused);
    bool anySelected = false;
    for (int i = 0; i < ListView1->rowCount() && !anySelected; ++i)
        anySelected = ListView1->isRowSelected(i);
    FolderOpen1->setVisible(onTable && anySelected);
    QPoint at = focused->rect().center();
    if (onTable && ListView1->currentIndex().isValid()) {
        const QRect row = ListView1->visualRect(ListView1->currentIndex());
        at = ListView1->viewport()->mapTo(focused, row.center());
    }
    PopupMenu1->popup(focused->mapToGlobal(at));
}

bool TForm1::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        platform::RunGuarded([this] { FormActivate(); });
    return QWidget::event(event);
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        regionalSettingsChanged();
    QWidget::changeEvent(event);
}

// Every figure shown is made again in the new settings; the reports made from now on use them.
void TForm1::regionalSettingsChanged()
{
    platform::ReloadRegional();
    ListView1->folderModel()->refreshFigures();
    showSelectionTotal();
    UpDown1->setPosition(UpDown1->position());
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!passes_.admitClose()) {
        // A walk is still on the stack: it ends at its next entry, and the close comes again
        // once the outermost pass has returned.
        event->ignore();
        return;
    }
    if (countdownRunning_) {
        // A close ends no countdown: the window stays shown, so that the shutdown can still be
        // cancelled, and closes once the countdown has ended.
        event->ignore();
        closeAfterCountdown_ = true;
        return;
    }
    QWidget::closeEvent(event);
}

// Back from the countdown, the close asked for while it ran takes effect from the main loop.
void TForm1::closeIfAskedDuringCountdown()
{
    if (!closeAfterCountdown_)
        return;
    closeAfterCountdown_ = false;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

QByteArray TForm1::currentFolder() const { return DirectoryListBox1->directory(); }

// ---------------------------------------------------------------------------------------------
// Creation, the command line and the unattended run

void TForm1::FormCreate()
{
    flags_ = ui::SharedFlags{};
    // A run whose shutdown is only recorded says so where everyone looks.
    setWindowTitle(QStringLiteral("Morvik(フォルダーの容量チェッカー)") +
                   (platform::ShutdownRecordFile().isEmpty()
                        ? QString()
                        : QStringLiteral(" [テスト: シャットダウンは記録のみ]")));
    ui::ResetFolderTable(ListView1);

    int tableWidth = 10;
    for (int column = 0; column < ui::kColumnCount; ++column)
        tableWidth += ListView1->header()->sectionSize(column) + 2;
    ListView1->resize(tableWidth, ListView1->height());
    setFixedSize(ListView1->width() + 2, Label2->y() + Label2->height() + 3);

    readCommandLine();
}

// The last step of creation: the folder and the switch of the command line. The messages
// come before the window is shown; after them the program ends, having counted nothing.
void TForm1::readCommandLine()
{
    // The count's number of walkers is an input of the program as the parameters are.
    if (const QString problem = ui::CountWalkersProblem(std::getenv("MORVIK_COUNT_WALKERS"));
        !problem.isEmpty()) {
        platform::ShowMessageBox(platform::BoxKind::Plain, problem);
        requestEnd();
        return;
    }
    const ui::CommandLineRequest request = ui::ReadCommandLine(parameters_, ui::WorkingDirectory());
    if (request.outcome == ui::CommandLineOutcome::NoParameter) {
        // The window opens on the folder the directory list shows, its table listing it.
        DirectoryListBox1Change();
        return;
    }
    if (request.outcome == ui::CommandLineOutcome::FolderMissing) {
        platform::ShowMessageBox(platform::BoxKind::Plain, request.message);
        requestEnd();
        return;
    }
    const QByteArray before = DirectoryListBox1->directory();
    DriveComboBox1->selectDriveOf(request.folder);
    DirectoryListBox1->setDirectory(request.folder);
    if (request.outcome == ui::CommandLineOutcome::BadSwitch ||
        request.outcome == ui::CommandLineOutcome::ExtraParameter) {
        platform::ShowMessageBox(platform::BoxKind::Plain, request.message);
        requestEnd();
        return;
    }
    flags_.AutoMode = request.autoMode;
    // The list starts on the working directory, so "Morvik ." changes nothing and would leave
    // the table empty while the list shows the folder. A run refills the table itself.
    if (flags_.AutoMode == 0 && DirectoryListBox1->directory() == before)
        DirectoryListBox1Change();
}

// QCoreApplication::exit() does nothing before the main loop runs; queued, it ends the loop
// as soon as it starts. The window is its context, so a window destroyed first drops it.
void TForm1::requestEnd()
{
    endRequested_ = true;
    QMetaObject::invokeMethod(
        this, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

// Runs inside the activation event; the whole unattended run, countdown included, processes
// messages nested in it. FirstActivation goes first, so the activations that the run itself
// causes (a viewer opens, the window takes the focus back) start nothing.
void TForm1::FormActivate()
{
    if (!flags_.FirstActivation || flags_.AutoMode == 0)
        return;
    flags_.FirstActivation = false;
    bool succeeded = false;
    const bool completed = platform::RunGuarded([&] { succeeded = AutoSearchExe(); });
    emit unattendedRunEnded(completed && succeeded);
}

// The unattended run, through the handlers a user's clicks would run. A failure (the result
// list cannot be saved) propagates and ends it: no countdown, no shutdown. False when the
// system refused the shutdown request.
bool TForm1::AutoSearchExe()
{
    // A folder that cannot be read at all (since the command line was read) gets no list of
    // its title lines alone passing for a count.
    if (!measure::CanReadFolder(DirectoryListBox1->directory().toStdString()))
        throw platform::PlatformError(ui::FolderUnreadableText(DirectoryListBox1->directory(), false));
    DirectoryListBox1Change();
    platform::ThrowIfMemoryRanShort();  // the table may lack rows
    flags_.SizeMode = true;
    SizeGetStart();
    reportUnreadableFolders();
    Button4Click();
    if (flags_.AutoMode != 2)
        return true;
    ui::CountdownEnd end;
    {
        const platform::ScopedOverride<bool> running(countdownRunning_, true);
        end = ui::RunShutdownCountdown(this, DiskSizBTN, FileSizBTN, flags_);
    }
    closeIfAskedDuringCountdown();
    return end != ui::CountdownEnd::ShutdownFailed;
}

// Nobody may watch an unattended run: the rows whose figures are not their whole tree's are
// named on standard error with the reasons, so that a log shows why a total may be off.
void TForm1::reportUnreadableFolders() const
{
    const QByteArray folder = currentFolder();
    QByteArray lines;
    for (int i = 0; i < ListView1->rowCount(); ++i) {
        const ui::FolderRow& row = ListView1->rowAt(i);
        const std::optional<report::RowFigures> figures = ListView1->folderModel()->currentFigures(i);
        if (figures && !figures->whole)
            lines +=
                report::UnreadableFoldersLine(ui::JoinFolderPath(folder, row.name), row.count->totals) + '\n';
    }
    if (!lines.isEmpty())
        platform::WriteToStandardStream(platform::StandardStream::Error, lines);
}

// ---------------------------------------------------------------------------------------------
// Reports, folders and the ReadMe

// The table's rows as the reports read them, in the table's order.
QList<report::ReportRow> TForm1::reportRowsNow() const
{
    const QByteArray folder = currentFolder();
    QList<report::ReportRow> rows;
    rows.reserve(ListView1->rowCount());
    for (int i = 0; i < ListView1->rowCount(); ++i)
        rows.append(ReportRowAt(*ListView1, i, folder));
    return rows;
}

// The result list of the table as it stands.
QList<QByteArray> TForm1::resultListNow() const
{
    return report::ResultListLines(reportRowsNow(), flags_.SizeMode, UpDown1->limitText(),
                                   platform::CurrentDateTime());
}

QByteArray TForm1::Button4Click()
{
    usr::BusyCursorScope busy;
    const QList<QByteArray> lines = resultListNow();
    busy.end();
    QApplication::beep();
    ui::TForm2* viewer =
        ui::OpenReportViewer(this, lines, [](const QString&) { return ui::ResultListCaption(); });
    // Saved from the window, the list goes where unattended runs put theirs, named as they
    // name them, so that the comparison and the history find it.
    viewer->setSaveName([] { return ui::ResultListFileName(platform::CurrentDateTime()); });

    if (flags_.AutoMode != 1 && flags_.AutoMode != 2)
        return {};
    // The file is named after the time of the save, which may be a second past the title's.
    QByteArray saved = ui::SaveResultList(*viewer, platform::CurrentDateTime());
    ui::PrintSavedPath(saved);
    if (flags_.AutoMode == 1)
        flags_.AutoMode = 0;
    return saved;
}

void TForm1::Button3Click()
{
    measure::LineBuffer lines;
    bool anySelected = false;
    {
        ui::WalkPass pass(passes_, flags_, ui::PassKind::FileList, *ListView1->folderModel());
        anySelected = listSelectedFiles(pass, lines);
        if (pass.closing())
            return;  // the window is going: nothing more to show
    }
    if (!anySelected) {
        platform::ShowMessageBox(platform::BoxKind::Plain,
                                 QStringLiteral("ファイル一覧を作成するフォルダを選んでネ！"));
        return;
    }
    usr::BusyCursorScope busy;
    // The header lines have theirs already; the time texts hold none.
    platform::ControlsAsQuestionMarksInPlace(lines.bytes());
    QByteArray text = report::SortedFileListText(lines);
    lines = {};  // the sorted text is all the viewer needs
    busy.end();
    QApplication::beep();
    ui::OpenReportViewerWithText(this, std::move(text), ui::FileListCaption);
}

// The header line and file lines of every row selected at the start, until the pass ends:
// the rows are listed on one set of walkers, which take up the next rows as they run out of
// work. False when no row was selected.
bool TForm1::listSelectedFiles(ui::WalkPass& pass, measure::LineBuffer& lines)
{
    std::vector<report::ReportRow> rows;
    std::vector<std::string> paths;
    for (int i = 0; i < ListView1->rowCount(); ++i) {
        if (!ListView1->isRowSelected(i))
            continue;
        rows.push_back(ReportRowAt(*ListView1, i, currentFolder()));
        paths.push_back(rows.back().path.toStdString());
    }
    if (rows.empty())
        return false;
    // Asked at every turn of the walk, so a change of the option holds from the next file.
    const report::FileLineFormat format =
        report::FileLineFormat{[this] { return RadioButton5->isChecked(); }};
    // The header after the row's walk, so that it can say whether the files are all there; the
    // list is sorted afterwards, headers first.
    size_t headed = 0;
    const auto addHeader = [&](size_t row, bool whole) {
        const QByteArray header = report::FileListHeaderLine(rows[row], flags_.SizeMode, whole);
        lines.Add(std::string_view(header.constData(), static_cast<size_t>(header.size())));
        headed = row + 1;
    };
    measure::CountWalkers walkers;
    report::ListFoldersFiles(
        paths, lines, format, pass, walkers, [&](size_t row, bool whole, const QList<QByteArray>& notListed) {
            for (const QByteArray& line : notListed)
                lines.Add(std::string_view(line.constData(), static_cast<size_t>(line.size())));
            // A row told after the walk was cut (a stop) holds only what was listed of it.
            addHeader(row, whole && !pass.walkCut());
            return !pass.ended();
        });
    // After a stop or a change of folder, the rows not listed still get their header lines,
    // saying that their files are not all there.
    while (headed < rows.size())
        addHeader(headed, false);
    return true;
}

void TForm1::FolderOpen1Click()
{
    // An error box for a folder that cannot be opened runs its own event loop, in which the
    // table can change: the count is read anew for every row.
    for (int i = 0; i < ListView1->rowCount(); ++i) {
        if (ListView1->isRowSelected(i))
            usr::OpenFolderInFileManager(ui::JoinFolderPath(currentFolder(), ListView1->rowAt(i).name));
    }
}

// The table's side is the result list a click on "結果一覧(Text)" would make now, as a saved one
// reads back, made from the rows' numbers: the rows the last pass did not count are not
// counted. The dialog runs an event loop of its own, in which the table can change; the table
// is read once it has closed.
void TForm1::Compare1Click()
{
    const QByteArray chosen = platform::ChooseFileToOpen(
        this, {QStringLiteral("前回の結果一覧を開く"), usr::SaveFolder(usr::SavedFile::ResultList),
               QStringLiteral("結果一覧 (*.txt);;すべてのファイル (*)")});
    if (chosen.isEmpty())
        return;
    usr::BusyCursorScope busy;
    const report::ReadResultList older = report::ReadResultListFile(chosen);
    if (!older.list)
        throw platform::PlatformError(older.failure);
    const report::ResultList now =
        report::ResultListOf(reportRowsNow(), flags_.SizeMode, platform::CurrentDateTime());
    const QList<QByteArray> lines = report::ComparisonLines(*older.list, now);
    busy.end();
    ui::OpenReportViewer(this, lines, [](const QString&) { return report::ComparisonCaption(); });
}

// The size limit is drawn when its test is on.
void TForm1::History1Click()
{
    std::optional<int64_t> limit;
    if (CheckBox1->isChecked())
        limit = int64_t{UpDown1->position()} * report::kBytesPerMb;
    ui::OpenHistoryWindow(this, currentFolder(), limit);
}

void TForm1::Breakdown1Click()
{
    const QModelIndex current = ListView1->currentIndex();
    ui::OpenBreakdownWindow(*this, current.isValid() ? ListView1->rowAt(current.row()).id : 0);
}

// Only a counted row opens its breakdown from the table itself: an uncounted one has none yet.
void TForm1::openBreakdownOf(const QModelIndex& index)
{
    if (!index.isValid() || index.row() >= ListView1->rowCount())
        return;
    const ui::FolderRow& row = ListView1->rowAt(index.row());
    if (kept_->rowOf(row.id) == nullptr)
        return;
    ui::OpenBreakdownWindow(*this, row.id);
}

void TForm1::ReadMe1Click()
{
    if (form2_ != nullptr)
        ui::ShowReadMe(*form2_, *this);
}

// ---------------------------------------------------------------------------------------------
// Count pass, stop and change of folder

void TForm1::DiskSizBTNClick()
{
    flags_.SizeMode = true;
    SizeGetStart();
}

void TForm1::FileSizBTNClick()
{
    flags_.SizeMode = false;
    SizeGetStart();
}

void TForm1::SizeGetStart()
{
    DiskSizBTN->setEnabled(false);
    FileSizBTN->setEnabled(false);
    if (flags_.ShutdownPending) {
        // A start button pressed during the shutdown countdown cancels it and counts nothing.
        flags_.ShutdownPending = false;
        DiskSizBTN->setText(kDiskCaption);
        FileSizBTN->setText(kFileCaption);
        flags_.AutoMode = 0;
        DiskSizBTN->setEnabled(true);
        FileSizBTN->setEnabled(true);
        return;
    }

    // The pass counts the folder's subfolders as they are now, whatever news of them has not
    // been read yet; the folder is listed again only where the watch cannot tell (a listing of
    // 50,000 subfolders took a tenth of a second of every pass).
    if (!watch_->catchUp())
        followFolder();
    const TableView before = tableViewNow();
    ui::WalkPass pass(passes_, flags_, ui::PassKind::Count, *ListView1->folderModel(),
                      {Button2, DiskSizBTN, FileSizBTN});
    countRows(pass);
    flags_.StopRequested = false;
    emit keptCountChanged();
    SortCheck();
    restoreTableView(before);
    // The selected rows may have figures now.
    ListView1Click();
}

// Every row the pass started with, found again by its identity before its figures are written.
// An unattended run shows the progress on its standard error as well, when that is a terminal
// (a user who started it by hand watches; under cron it is not one, and nothing is written).
void TForm1::countRows(ui::WalkPass& pass)
{
    const QByteArray folder = DirectoryListBox1->directory();
    ui::FolderTableModel* rows = ListView1->folderModel();
    const std::vector<ui::PassRow> snapshot = pass.snapshot();
    ui::CountProgress progress(pass, *this, *ListView1, static_cast<int>(snapshot.size()),
                               flags_.AutoMode != 0 ? STDERR_FILENO : -1);
    // One set of walker threads for all the rows, which take up the next rows as they run out
    // of work; they end with the pass, however it ends. Each row is written as soon as it and
    // every row before it are counted.
    measure::CountWalkers walkers;
    std::vector<std::string> paths;
    paths.reserve(snapshot.size());
    for (const ui::PassRow& row : snapshot)
        paths.push_back(ui::JoinFolderPath(folder, row.name).toStdString());
    // Each row's tree is kept as it is counted, within what the other rows keep when the row is
    // taken up; its recorder lives until the row is shown.
    std::map<size_t, std::unique_ptr<measure::TreeRecorder>> recorders;
    const auto recorderFor = [&](size_t i) {
        auto recorder = std::make_unique<measure::TreeRecorder>(
            paths[i], keptTreeBudget_ - kept_->folderBytes(snapshot[i].id));
        measure::TreeRecorder* given = recorder.get();
        recorders.emplace(i, std::move(recorder));
        return given;
    };
    // From here on, a row this pass has not counted shows its figures as an earlier pass's.
    rows->beginPass(flags_.SizeMode, platform::CurrentDateTime());
    if (!snapshot.empty())
        progress.startRow(0, snapshot[0]);
    measure::CountRows(
        paths, progress, walkers,
        [&](size_t i, const measure::CountTotals& totals) {
            // A walk that ran short of memory stopped early: its row is not counted whole.
            if (pass.ended() || platform::MemoryRanShort())
                return false;
            const ui::PassRow& row = snapshot[i];
            const auto recorder = recorders.extract(i);
            const int position = pass.positionOf(row.id);
            // A row that left the table with its folder meanwhile gets nothing; one whose folder
            // was gone when the walk came (the news not in yet) is marked so, not given the
            // nothing the walk found there as its figures.
            if (position >= 0 && totals.changedDuringCount &&
                !platform::IsFolder(QByteArray::fromStdString(paths[i]))) {
                rows->setGone(position);
            } else if (position >= 0) {
                keepRowTree(row.id, row.name, recorder.mapped()->finish());
                const int mark = report::RowMark(totals.bytes(flags_.SizeMode), totals.whole(),
                                                 CheckBox1->isChecked(), UpDown1->position());
                rows->setCount(position, mark, totals);
            }
            if (i + 1 < snapshot.size())
                progress.startRow(static_cast<int>(i + 1), snapshot[i + 1]);
            return true;
        },
        recorderFor);
    platform::ThrowIfMemoryRanShort();
}

// The row's tree replaces what an earlier pass kept of it; nothing else of the count changes.
// The kept count is changed in place unless a breakdown window holds it: that window keeps what
// it shows and learns it is out of date; copying it at every row made a pass of many rows
// quadratic.
void TForm1::keepRowTree(quint64 rowId, const QByteArray& name, measure::FolderTree tree)
{
    if (kept_.use_count() > 1)
        kept_ = std::make_shared<ui::KeptCount>(*kept_);
    // The stamp is only shown in the breakdown: it reads the system's clock, not the platform's,
    // whose readings are the reports' own (tests script them one by one). In UTC, as the local
    // time's zone is read anew at every reading.
    kept_->keep({rowId, name, QDateTime::currentDateTimeUtc(),
                 std::make_shared<const measure::FolderTree>(std::move(tree))});
    ++kept_->version;
    emit keptCountChanged();
}

void TForm1::Button2Click() { flags_.StopRequested = true; }

namespace {

// The row at the top of the table's view; none when the table is empty.
std::optional<quint64> TopRowId(const ui::FolderTable& table)
{
    const QModelIndex top = table.indexAt(QPoint(0, 0));
    if (!top.isValid())
        return std::nullopt;
    return table.rowAt(top.row()).id;
}

}  // namespace

// The pass scrolls to each row it walks; afterwards the view shows again what it showed before
// the pass, or the top when the ordering has moved the rows.
TForm1::TableView TForm1::tableViewNow() const
{
    return {ListView1->folderModel()->generation(), ListView1->folderModel()->idsInOrder(),
            TopRowId(*ListView1)};
}

void TForm1::restoreTableView(const TableView& before)
{
    ui::FolderTableModel* rows = ListView1->folderModel();
    if (rows->generation() != before.generation)
        return;  // refilled during the pass: the new rows are shown from their top already
    const int top = before.topRow ? rows->positionOf(*before.topRow) : -1;
    if (rows->idsInOrder() != before.order || top < 0) {
        ListView1->scrollToTop();
        return;
    }
    ListView1->scrollTo(rows->index(top, 0), QAbstractItemView::PositionAtTop);
}

void TForm1::DirectoryListBox1Change()
{
    // A pass under way ends as the rows go (ui::WalkPass).
    usr::BusyCursorScope busy;
    // Watched before it is listed, so that no change falls between the two. A folder the
    // system will not watch is listed all the same; a pass lists it again as it starts.
    watch_->watch(DirectoryListBox1->directory());
    ui::ResetFolderTable(ListView1);
    // What was kept of the rows goes with them.
    auto kept = std::make_shared<ui::KeptCount>();
    kept->folder = DirectoryListBox1->directory();
    kept->version = kept_->version + 1;
    kept_ = std::move(kept);
    QByteArray folder = DirectoryListBox1->directory();
    if (folder == "/")
        folder.clear();
    ui::ListSubFolders(folder, ListView1);
    SortCheck();
    busy.end();
    // An empty table of a folder that cannot be read would pass for a folder without subfolders.
    const bool readable = measure::CanReadFolder(folder.toStdString());

    // The rows are new and none is selected: a total of the old ones would name rows no longer shown.
    selectionTotal_.reset();
    showSelectionTotal();
    showRowCount();
    // Told once the table is whole: a breakdown window counts its rest when told, processing
    // messages as it walks, and a folder chosen meanwhile must not meet a table half made (its
    // rows were listed after this folder's had gone, and then this folder's after them).
    emit keptCountChanged();
    if (!readable)
        platform::ShowMessageBox(platform::BoxKind::Warning,
                                 ui::FolderUnreadableText(DirectoryListBox1->directory(), false));
}

void TForm1::showRowCount()
{
    const int count = ListView1->rowCount();
    Label2->setText(QStringLiteral("フォルダ数：%1").arg(count));
    FitWidth(Label2);
    Label4->move(Label2->x() + Label2->width() + 2, Label4->y());
    Button3->setEnabled(count > 0);
}

// The table follows its folder: a subfolder made there gets a row, and one removed or moved
// away takes its row with it; every other row keeps its place and figures. Runs from the watch
// (in the main loop or nested in a walk, ui::WalkPass) and as a pass starts. A folder that is
// there but cannot be listed now keeps its rows: a failed listing is no folder without
// subfolders. A folder that is gone has none.
void TForm1::followFolder()
{
    const QByteArray shown = currentFolder();
    const QByteArray folder = shown == "/" ? QByteArray() : shown;
    std::vector<QByteArray> names;
    if (measure::CanReadFolder(folder.toStdString()))
        names = ui::SubfolderNameBytes(folder);
    else if (platform::IsFolder(shown))
        return;
    ui::FolderTableModel* rows = ListView1->folderModel();
    const ui::FolderTableModel::Followed followed = rows->followListing(names);
    if (followed.removed.empty() && !followed.added)
        return;
    if (followed.added && ListView1->nameSortMode())
        rows->sortByName();
    else if (followed.added)
        SortCheck();
    DirectoryListBox1->followSubfolders();
    dropKeptRows(followed.removed);
    showRowCount();
    // The rows that went may have been selected.
    if (selectionTotal_)
        ListView1Click();
}

// What was kept of rows that went goes with them.
void TForm1::dropKeptRows(const std::vector<quint64>& rowIds)
{
    if (std::none_of(rowIds.begin(), rowIds.end(),
                     [this](quint64 id) { return kept_->rowOf(id) != nullptr; }))
        return;
    // A breakdown window may hold the kept count: it keeps what it shows.
    if (kept_.use_count() > 1)
        kept_ = std::make_shared<ui::KeptCount>(*kept_);
    kept_->drop(rowIds);
    ++kept_->version;
    emit keptCountChanged();
}

// ---------------------------------------------------------------------------------------------
// Ordering and selection totals

void TForm1::RadioButton1Click()
{
    ListView1->setNameSortMode(true);
    ListView1->showOrder(ui::HeaderOrder::Name, false);
}

void TForm1::RadioButton2Click()
{
    ListView1->setNameSortMode(false);
    ListView1->showOrder(ui::HeaderOrder::Size, true);
    LVSort(ListView1, report::SizeDirection::LargerFirst);
}

void TForm1::RadioButton3Click()
{
    ListView1->setNameSortMode(false);
    ListView1->showOrder(ui::HeaderOrder::Size, false);
    LVSort(ListView1, report::SizeDirection::SmallerFirst);
}

void TForm1::SortCheck()
{
    if (RadioButton1->isChecked()) {
        RadioButton1Click();
        return;
    }
    if (RadioButton2->isChecked())
        RadioButton2Click();
    else
        RadioButton3Click();
}

// A header click checks the ordering button it stands for, which orders the rows: a size header
// larger first, and a second click on it the other direction.
void TForm1::orderByHeader(ui::HeaderOrder order, bool again)
{
    if (order == ui::HeaderOrder::Name)
        RadioButton1->setChecked(true);
    else if (again && RadioButton2->isChecked())
        RadioButton3->setChecked(true);
    else
        RadioButton2->setChecked(true);
}

void TForm1::LVSort(ui::FolderTable* table, report::SizeDirection direction)
{
    // Every row's key once, before any row moves.
    ui::FolderTableModel* rows = table->folderModel();
    std::vector<report::SizeKey> keys;
    keys.reserve(static_cast<size_t>(rows->rowCount()));
    for (int i = 0; i < rows->rowCount(); ++i)
        keys.push_back(ui::SizeKeyOf(*rows, i));
    rows->sortPositions([&keys, direction](int a, int b) {
        return report::CompareBySize(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)], direction) <
               0;
    });
}

// The sums of the selected rows the last pass counted. Selected rows of an earlier pass add
// nothing, and rows read only in part add what was read: either way the total is marked.
void TForm1::ListView1Click()
{
    SelectionTotal total;
    ui::FolderTableModel* rows = ListView1->folderModel();
    for (int i = 0; i < rows->rowCount(); ++i) {
        if (!ListView1->isRowSelected(i))
            continue;
        const std::optional<report::RowFigures> figures = rows->currentFigures(i);
        if (figures) {
            total.bytes += figures->bytes;
            total.files += figures->files;
            total.partial += figures->whole ? 0 : 1;
        } else if (rows->row(i).count) {
            ++total.earlier;
        }
    }
    selectionTotal_ = total;
    showSelectionTotal();
}

void TForm1::showSelectionTotal()
{
    if (!selectionTotal_) {
        Label4->setText(kTotalCaption);
        Label4->setToolTip({});
        FitWidth(Label4);
        return;
    }
    const SelectionTotal& total = *selectionTotal_;
    const report::FigureCells cells = report::FigureTexts(total.bytes, total.files);
    QString text = QStringLiteral(" 選択合計:[%1 B][%2 KB][%3 MB][%4 GB][%5 個]")
                       .arg(cells[0], cells[1], cells[2], cells[3], cells[4]);
    QStringList tips;
    if (total.earlier > 0)
        tips.append(QStringLiteral("前回の集計のフォルダ %1 個を含みません").arg(total.earlier));
    if (total.partial > 0)
        tips.append(QStringLiteral("全体を読めなかったフォルダ %1 個は読めた分だけです").arg(total.partial));
    if (!tips.isEmpty())
        text += QString::fromUtf16(ui::kUnreadableSign);
    Label4->setText(text);
    Label4->setToolTip(tips.join(QLatin1Char('\n')));
    FitWidth(Label4);
}

// ---------------------------------------------------------------------------------------------
// Size limit

void TForm1::CheckBox1Click()
{
    usr::BusyCursorScope busy;
    ui::FolderTableModel* rows = ListView1->folderModel();
    for (int i = 0; i < rows->rowCount(); ++i) {
        const std::optional<report::RowFigures> figures = rows->currentFigures(i);
        const int mark = figures ? report::RowMark(figures->bytes, figures->whole, CheckBox1->isChecked(),
                                                   UpDown1->position())
                                 : report::kMarkNone;
        rows->setMark(i, mark);
    }
}

void TForm1::UpDown1Changing(bool& /*allowChange*/) { CheckBox1Click(); }

void TForm1::Edit1Change() { CheckBox1Click(); }

// ---------------------------------------------------------------------------------------------
// Pointer

void TForm1::ListView1MouseMove() { FolderOpen1->setVisible(true); }

void TForm1::DirectoryListBox1MouseMove() { FolderOpen1->setVisible(false); }

void TForm1::Button2MouseMove() {}
