#pragma once
// The main window: the drive box and directory list that choose the folder, the start and
// stop buttons, the ordering and file-list options, the size-limit controls, the folder table
// with its two labels, and the pop-up menu. Closing it ends the program.
//
// Every handler runs on the user-interface thread, either from the main loop or nested inside
// the message processing of a walk (a count pass or a file list). The rules that make this
// safe are kept by ui::WalkPass (ui/WalkPass.h). A close request during the shutdown countdown
// ends nothing: the window stays shown and closes once the countdown has ended.
#include "report/Figures.h"
#include "report/ResultList.h"
#include "ui/SharedFlags.h"
#include "ui/WalkPass.h"

#include <QByteArray>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTranslator;

namespace measure {
class FolderTree;
class LineBuffer;
}  // namespace measure

namespace platform {
class FolderWatch;
}  // namespace platform

namespace ui {
class DirectoryListBox;
class DriveComboBox;
class FolderLabel;
class FolderTable;
enum class HeaderOrder;
class TForm2;
class UpDown;
class KeptCount;
}  // namespace ui

namespace ui {
// Qt's own texts (dialog buttons, the file dialog) in Japanese, as the rest of the program speaks;
// false where Qt's translations are not installed.
bool LoadQtJapanese(QTranslator& translator);
}  // namespace ui

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // `parameters`: the command-line parameters left after Qt took its own, raw bytes.
    explicit TForm1(QList<QByteArray> parameters, QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, owned by the window through Qt's parent chain. Their names are the window
    // design's.
    // NOLINTBEGIN(readability-identifier-naming)
    ui::DriveComboBox* DriveComboBox1;
    ui::DirectoryListBox* DirectoryListBox1;
    ui::FolderLabel* Label1;
    QPushButton* DiskSizBTN;
    QPushButton* FileSizBTN;
    QPushButton* Button4;
    QPushButton* Button2;
    QPushButton* Button3;
    QGroupBox* GroupBox1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QGroupBox* GroupBox2;
    QRadioButton* RadioButton4;
    QRadioButton* RadioButton5;
    QGroupBox* GroupBox3;
    QCheckBox* CheckBox1;
    QLineEdit* Edit1;
    ui::UpDown* UpDown1;
    QLabel* Label3;
    ui::FolderTable* ListView1;
    QLabel* Label2;
    QLabel* Label4;
    QMenu* PopupMenu1;
    QAction* FolderOpen1;
    QAction* Compare1;
    QAction* History1;
    QAction* Breakdown1;
    QAction* ReadMe1;
    // NOLINTEND(readability-identifier-naming)

    // The directory list's current folder, raw bytes ("/" for the root).
    QByteArray currentFolder() const;
    // True while a count pass runs (possibly with this call nested inside it).
    bool countPassRunning() const { return passes_.countRunning(); }
    // True once the command line has asked for the end of the program (a folder that does
    // not exist, a wrong switch): the main loop then ends with status 1 as soon as it runs.
    bool endRequested() const { return endRequested_; }
    // The shared flags this window owns and hands to its passes and its countdown.
    ui::SharedFlags& flags() { return flags_; }
    // The record of the passes under way, for a walk of another window (ui::WalkPass).
    ui::PassTracker& passTracker() { return passes_; }
    // What the count passes kept of the folder's rows (never null); a change of folder or a
    // pass replaces it, and keptCountChanged() tells.
    std::shared_ptr<const ui::KeptCount> keptCount() const { return kept_; }
    // What the kept trees of the folder may take together (ui::kKeptTreeBudget; tests lower it).
    void setKeptTreeBudget(int64_t bytes) { keptTreeBudget_ = bytes; }

    // The viewer that ReadMe1Click shows the ReadMe in. Not owned: its creator keeps it alive
    // as long as this window. Without one, ReadMe1Click does nothing.
    void setForm2(ui::TForm2* form2) { form2_ = form2; }

    // Handlers. Those that can fail (a figure that does not read back) throw
    // platform::PlatformError; the connections run them under platform::RunGuarded.
    void FormCreate();
    void FormActivate();
    void DiskSizBTNClick();
    void FileSizBTNClick();
    void SizeGetStart();
    void Button2Click();
    // The file list of the selected folders in a new viewer, or a message when none is
    // selected. The rows selected at the start are read before anything is walked (a row that
    // goes with its folder meanwhile is still listed, as a folder not read whole); a change of
    // folder while a walk runs ends the list with what was listed so far, and a close request
    // ends it without a viewer. After a stop or a change of folder, the header of every row
    // whose files are not all in the list says so.
    void Button3Click();
    // The result list in a new viewer; while an unattended mode is set, also saved beside the
    // program. Returns the saved file's path, empty when nothing was to be saved. A failed save
    // throws PlatformError after the viewer has opened, and leaves AutoMode as it was.
    QByteArray Button4Click();
    // Lists the chosen folder's subfolders in the table, and from then on the table follows
    // the folder (followFolder).
    void DirectoryListBox1Change();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void SortCheck();
    void LVSort(ui::FolderTable* table, report::SizeDirection direction);
    void ListView1Click();
    void CheckBox1Click();
    void UpDown1Changing(bool& allowChange);
    void Edit1Change();
    void ListView1MouseMove();
    void DirectoryListBox1MouseMove();
    void Button2MouseMove();
    void FolderOpen1Click();
    // An earlier result list, chosen in a file dialog that opens where unattended runs save,
    // compared with the table's figures now in a new viewer. PlatformError when the file is not
    // a result list.
    void Compare1Click();
    void History1Click();
    // "内訳": the breakdown of the current row's folder (of the whole folder when none) in a
    // new window.
    void Breakdown1Click();
    void ReadMe1Click();

signals:
    // The unattended run has ended: after its result list in mode 1, after the countdown in
    // mode 2. `succeeded` is false when a failure ended it (the result list could not be
    // saved, say) or the system refused the shutdown request; true after a cancel.
    void unattendedRunEnded(bool succeeded);
    // The kept count was replaced (a pass counted rows, or the folder changed), or a pass ended.
    void keptCountChanged();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popupFromKeyboard(QWidget* focused);
    void createControls();
    void nameUncaptionedControls();
    void placeControls();
    void setTabOrderChain();
    void connectHandlers();
    void watchPointerAndMenu();
    void readCommandLine();
    void requestEnd();
    bool AutoSearchExe();
    void closeIfAskedDuringCountdown();
    void reportUnreadableFolders() const;
    QList<report::ReportRow> reportRowsNow() const;
    QList<QByteArray> resultListNow() const;
    void regionalSettingsChanged();
    void followFolder();
    void dropKeptRows(const std::vector<quint64>& rowIds);
    void showRowCount();
    void showSelectionTotal();
    void countRows(ui::WalkPass& pass);
    void keepRowTree(quint64 rowId, const QByteArray& name, measure::FolderTree tree);
    void openBreakdownOf(const QModelIndex& index);
    void orderByHeader(ui::HeaderOrder order, bool again);

    // What the table shows: its rows' generation and order, and the row at the top of the view.
    struct TableView {
        quint64 generation = 0;
        std::vector<quint64> order;
        std::optional<quint64> topRow;
    };
    TableView tableViewNow() const;
    void restoreTableView(const TableView& before);
    bool listSelectedFiles(ui::WalkPass& pass, measure::LineBuffer& lines);

    // The sums Label4 shows since the last click on the table; nothing before one.
    struct SelectionTotal {
        int64_t bytes = 0;
        int64_t files = 0;
        int earlier = 0;  // selected rows of an earlier pass, left out
        int partial = 0;  // selected rows read only in part
    };
    std::optional<SelectionTotal> selectionTotal_;

    QList<QByteArray> parameters_;
    ui::TForm2* form2_ = nullptr;
    ui::SharedFlags flags_;
    ui::PassTracker passes_;
    std::shared_ptr<ui::KeptCount> kept_;
    // Tells when the chosen folder's subfolders change.
    std::unique_ptr<platform::FolderWatch> watch_;
    int64_t keptTreeBudget_;
    bool countdownRunning_ = false;
    bool closeAfterCountdown_ = false;
    bool endRequested_ = false;
};
