#pragma once
// The text viewer window: the ReadMe (one instance, Form2, made hidden at start-up) and the
// reports (a new instance for every report, through OpenReportViewer).
//
// A viewer holds its text as raw bytes: UTF-8, lines ended by CR LF, a file name that is not
// valid UTF-8 kept byte for byte. Its control (a LineView, which lays out only the lines on
// screen, so that a list of a million files opens at once) shows platform::DisplayText of
// those bytes, so such a name reads as its Shift-JIS text where it decodes. "コピー" and "オールコピー" put
// that readable text on the clipboard; every file the viewer writes takes the bytes, never
// the display, so nothing is rebuilt from display text.
#include "platform/WholeFile.h"
#include "ui/LineView.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace ui {

class TForm2 : public QWidget {
    Q_OBJECT

public:
    // Created hidden. With an owner the viewer is still a window of its own, and the owner
    // destroys it (report viewers belong to the main window); without one, its creator does.
    explicit TForm2(QWidget* owner = nullptr);
    ~TForm2() override;

    // The controls' names are the window design's.
    // NOLINTBEGIN(readability-identifier-naming)
    LineView* RichEdit1;  // read-only, word wrap, a caret while focused; fills the window
    QMenu* PopupMenu1;    // opens on a right click in RichEdit1
    QAction* Copy1;       // "コピー" Ctrl+C
    QAction* N1;          // "オールコピー" Ctrl+A: copies everything, selects nothing
    QAction* N2;          // separator
    QAction* Memo1;       // "メモ帳へ" Ctrl+W
    QAction* Save1;       // "名前を付けて保存…" Ctrl+S
    // NOLINTEND(readability-identifier-naming)

    // The selection (lines separated by CR LF) to the clipboard; with nothing selected the
    // clipboard keeps what it held.
    void Copy1Click();
    // The whole text, as shown, to the clipboard.
    void N1Click();
    // Writes the text to "fflist.txt" beside the program and opens it with the associated
    // application. The file is made afresh each time, readable by its owner alone and never
    // executable: the editor is handed data. It never replaces a file: where "fflist.txt" is
    // taken (another Morvik's, or one an editor still has open), the first free of
    // "fflist_2.txt", "fflist_3.txt", ... is written. PlatformError (CannotCreateFileText /
    // "path: " + StreamWriteErrorText) when the file cannot be written; then no application is
    // started. Each file handed is removed when this viewer is destroyed at the program's end
    // (see the destructor).
    void Memo1Click();

    // Writes the text's bytes, as an unattended save does, where the save dialog says: whole,
    // never over another file unasked. A name that is taken (chosen in the dialog, or made
    // meanwhile) is replaced only after "はい" to the question; "いいえ" writes nothing. The
    // dialog opens in the folder of unattended saves, on the name saveName() proposes.
    // PlatformError as saveToFile throws it when the file cannot be written.
    void Save1Click();
    // The file name the save dialog proposes, asked when it opens; none at first.
    void setSaveName(std::function<QByteArray()> saveName) { saveName_ = std::move(saveName); }

    const QByteArray& textBytes() const { return bytes_; }
    // Replaces the text; the caret goes to the start, the view to the top.
    void setTextBytes(QByteArray bytes);

    // The width the text asks for: for tabbed text its columns' (the last one whole), else 0.
    qreal columnsWidth() const { return columnsWidth_; }

    // The text of the first display line, up to the first wrap (the whole first line while the
    // control has no width yet). No line end.
    QString firstDisplayLine() const;

    // Off when created; Memo1Click and a saved result list set it on, and nothing sets it off.
    // The viewer reads and writes files as plain text in any case (a ReadMe is always shown as
    // plain text), so the switch records that the text went out as plain text and changes no
    // reading.
    bool plainText() const { return plainText_; }
    void setPlainText(bool on) { plainText_ = on; }

    // Replaces the text with the file's bytes, every line end made CR LF. PlatformError with
    // CannotOpenFileText(path) or StreamReadErrorText(); the text is then unchanged. A file
    // longer than kMostLoadedBytes (a ReadMe replaced by something huge, or a link to an
    // endless device) is shown up to the last line end within that length, followed by a
    // line that says so: nothing beyond it is read.
    void loadFromFile(const QByteArray& path);
    static constexpr qsizetype kMostLoadedBytes = qsizetype{4} * 1024 * 1024;

    // Writes the text's bytes to `path` whole or not at all (platform::WriteWholeFile), a file
    // of that name replaced. PlatformError with CannotCreateFileText(path) or
    // "path: " + StreamWriteErrorText(); nothing is left at `path` or beside it then.
    void saveToFile(const QByteArray& path, platform::FileAccess access) const;

    // Removes the files this viewer handed to the editor, each unless it holds something else now.
    void removeHandedFiles() const;
    // The files handed to the editor so far, oldest first.
    QList<QByteArray> handedFiles() const;

    // A report viewer is never shown again once closed: from then on its close gives back the
    // text and the document (the ReadMe viewer, shown again and again, keeps them).
    void setReleaseOnClose(bool on) { releaseOnClose_ = on; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centreOnScreen();
    // A closed report viewer's window, with its buffers, given back (the object stays).
    void releaseWindow();
    void setTabStops();

    QByteArray bytes_;
    std::function<QByteArray()> saveName_;
    qreal columnsWidth_ = 0;
    bool plainText_ = false;
    bool shownBefore_ = false;
    bool releaseOnClose_ = false;
    // Each file handed to the editor and what was written to it.
    struct HandedFile {
        QByteArray path;
        qsizetype size = 0;
        QByteArray digest;  // SHA-256 of what was written, so the text need not stay
    };
    std::vector<HandedFile> handed_;
};

// The hidden viewer made at start-up for the ReadMe, Form2. It has no owner: its creator
// destroys it at the program's end (which also removes its "fflist.txt"). Shown, it does not
// keep the program running once the main window has closed.
std::unique_ptr<TForm2> MakeForm2();

// Removes the files that `form2` and every report viewer of `mainWindow` handed to the editor,
// as their destruction does: for a quit that destroys nothing.
void RemoveHandedFiles(const QWidget& mainWindow, const TForm2& form2);

// Gives a viewer's caption from the text of its first display line.
using CaptionMaker = std::function<QString(const QString& firstDisplayLine)>;

// A new report viewer owned by `mainWindow`, holding the lines joined with CR LF, captioned
// by `captionMaker`, caret at the start, shown (centred at this first showing) and in front.
TForm2* OpenReportViewer(QWidget* mainWindow, const QList<QByteArray>& lines,
                         const CaptionMaker& captionMaker);
// The same with the text already joined (every line ended by CR LF), taken over as it is.
TForm2* OpenReportViewerWithText(QWidget* mainWindow, QByteArray text, const CaptionMaker& captionMaker);

// The ReadMe command: captions Form2, puts it at the main window's place + 20 with its size,
// loads "MorvikRM.txt" from usr::ReadMePath() (beside the program, else where it is installed)
// and shows it in front. A missing file throws PlatformError(CannotOpenFileText(the path beside
// the program)) and Form2 stays as it was (not shown).
void ShowReadMe(TForm2& form2, const QWidget& mainWindow);

}  // namespace ui
