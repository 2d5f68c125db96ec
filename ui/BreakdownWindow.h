#pragma once
// "内訳": what the count passes kept of the table's folder, without a new walk: the tree of the
// counted rows and every folder below them, ordered by size, with figures, shares, files and
// the reasons of parts not read; each folder's own files; what no row counts (the chosen
// folder's hidden subfolders and its own files, counted by the window when it first needs
// them, never while a count pass runs); the largest files of what is selected, with its folder
// opened on request; and a treemap of the folder shown. Each opening is a window of its own,
// deleted when closed; several can be open.
#include "ui/Breakdown.h"

#include <QPersistentModelIndex>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;
class QTreeView;
class QTreeWidget;
class TForm1;

namespace ui {

class Treemap;

class BreakdownWindow : public QWidget {
    Q_OBJECT
public:
    // The breakdown of `main`'s folder as its passes kept it; `rowId`: the row to select first
    // (0: none).
    BreakdownWindow(TForm1& main, quint64 rowId);
    ~BreakdownWindow() override;

    QTreeView* tree() const { return tree_; }
    BreakdownModel* model() const { return model_; }
    QTreeWidget* files() const { return files_; }
    QPushButton* openFolderButton() const { return openFolder_; }
    QPushButton* showNewButton() const { return showNew_; }
    QPushButton* countRestButton() const { return countRest_; }
    QPushButton* stopButton() const { return stop_; }
    QRadioButton* onDiskButton() const { return onDisk_; }
    QRadioButton* lengthButton() const { return length_; }
    QLabel* passLabel() const { return passLabel_; }
    QLabel* staleLabel() const { return staleLabel_; }
    QLabel* progressLabel() const { return progress_; }
    QLabel* filesLabel() const { return filesLabel_; }
    Treemap* treemap() const { return treemap_; }
    // True once the hidden subfolders and the folder's own files are counted.
    bool restCounted() const { return restDone_; }
    bool outOfDate() const;

    // "新しい集計を表示": the main window's kept count now, its folder's rest counted anew.
    void showNewCount();
    // Counts the hidden subfolders and the folder's own files, unless a count pass runs (then
    // once it has ended). Returns when done, stopped or ended by the rules of the passes.
    void countRest();
    // "フォルダを開く": the folder of the file selected in the largest files.
    void openSelectedFileFolder();
    // A folder whose subfolders the pass could not keep, counted now (Enter or a double click
    // on it): its entries are that count's.
    void countBelow(const QModelIndex& index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void placeControls();
    void take(std::shared_ptr<const KeptCount> kept);
    void fillTops(quint64 selectRowId);
    void showPass();
    void selectionChanged();
    void showLargestFiles();
    void showTreemap();
    void treemapClicked(int key, bool goInto);
    void keptCountChanged();
    void countRestWhenFree();

    TForm1& main_;
    std::shared_ptr<const KeptCount> kept_;
    QByteArray folder_;
    // What the window counted itself: the hidden subfolders and the folder's own files.
    std::vector<BreakdownTop> rest_;
    bool restDone_ = false;
    bool walking_ = false;
    bool stopAsked_ = false;
    bool closeAfterWalk_ = false;

    BreakdownModel* model_;
    QTreeView* tree_;
    QTreeWidget* files_;
    QPushButton* openFolder_;
    QPushButton* showNew_;
    QPushButton* countRest_;
    QPushButton* stop_;
    QRadioButton* onDisk_;
    QRadioButton* length_;
    QLabel* passLabel_;
    QLabel* staleLabel_;
    QLabel* progress_;
    QLabel* filesLabel_;
    Treemap* treemap_;
    QPersistentModelIndex mapRoot_;
    std::vector<QPersistentModelIndex> mapEntries_;
    bool selectingFromMap_ = false;
};

// The window's caption: "内訳 - " and the folder.
QString BreakdownCaption(const QByteArray& folder);

// Opens a new breakdown window of `main`'s folder, `rowId` selected.
BreakdownWindow* OpenBreakdownWindow(TForm1& main, quint64 rowId);

}  // namespace ui
