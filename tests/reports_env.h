#pragma once
// The world the reports tests run in (set up before the first test): a desktop of their own
// (XDG folders with one editor for text/plain and one file manager for inode/directory,
// their programs in a folder with a blank in its name, first in PATH), so that GIO never
// sees the user's real applications; and safety nets that fail a test which reaches a real
// program start or a message box without its own recorder.
#include "platform/MessageBox.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

namespace reports_test {

struct Desktop {
    QByteArray editor;       // full path of the text/plain application's program
    QByteArray fileManager;  // full path of the inode/directory application's program
    QByteArray editorEntry;  // their desktop entries' ids, which are what is launched
    QByteArray fileManagerEntry;
};
const Desktop& TheDesktop();

// While alive, the fixture's programs are not in PATH, so no application is found.
class ScopedNoApps {
public:
    ScopedNoApps();
    ~ScopedNoApps();
    ScopedNoApps(const ScopedNoApps&) = delete;
    ScopedNoApps& operator=(const ScopedNoApps&) = delete;

private:
    QByteArray saved_;
};

// A program started (`program` and its arguments) or a desktop entry launched (`program` is
// the entry's id, `args` the files handed to it).
struct Start {
    QByteArray program;
    QList<QByteArray> args;
    bool operator==(const Start&) const = default;
};

struct Box {
    platform::BoxKind kind;
    QString text;
    bool operator==(const Box&) const = default;
};

// Records every program start and entry launch (answering `result`) and every message box
// while alive.
class Recorder {
public:
    explicit Recorder(bool startResult = true);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::vector<Start> starts;
    std::vector<Box> boxes;

private:
    struct Seams;
    Seams* seams_;
};

}  // namespace reports_test
