#pragma once
// The directory list: one line for each level of the current folder from "/", then the
// current folder's subfolders (hidden ones left out, in name order). A double click or Enter
// on a line opens that folder and announces the change; on the current folder's own line the
// folder is read again and the change announced all the same. Typing a name's first
// letters moves to its line. The folder is raw bytes throughout; lines show DisplayText.
#include <QByteArray>
#include <QListWidget>

namespace ui {

class FolderLabel;

// `path` made absolute (against the working directory) and in its normal form
// (NormalFolderPath).
QByteArray CleanFolderPath(const QByteArray& path);

class DirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    // Starts on the process's working directory, without announcing it.
    explicit DirectoryListBox(QWidget* parent = nullptr);

    QByteArray directory() const { return directory_; }
    // Opens `path`; announces changed() when the folder differs from the current one.
    void setDirectory(const QByteArray& path);
    // Reads the current folder again and announces changed().
    void refresh();
    // The subfolders' lines as the folder has them now, announcing nothing: the line the user
    // is on and the list's scroll stay where they were.
    void followSubfolders();
    // The label that shows the folder (shortened to this list's width).
    void setDirLabel(FolderLabel* label);

    // The raw path a line opens.
    static QByteArray linePath(const QListWidgetItem* item);

signals:
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openLine(QListWidgetItem* item);
    void readLines();

    QByteArray directory_;
    FolderLabel* label_ = nullptr;
};

}  // namespace ui
