#pragma once
// The reading of the program's command line: a folder, then optionally the switch "/S" or
// "/SE" (ASCII letter case ignored), and nothing after it: a parameter more (a folder with a
// blank given without its quotes, say) would otherwise be dropped without a word.
//
// Parameters are raw bytes taken from argv, never from QString arguments, so that a folder
// whose name is not UTF-8 survives. Qt never sees them (it is given the program's name alone),
// so a folder named like one of Qt's options ("-platform") is a folder like any other.
// The main window acts on the request as the last step of its creation.
#include <QByteArray>
#include <QList>
#include <QString>

namespace ui {

enum class CommandLineOutcome {
    NoParameter,    // nothing given: the window opens as usual, AutoMode stays 0
    Folder,         // open on `folder`; AutoMode becomes `autoMode` (0 no switch, 1 "/S", 2 "/SE")
    FolderMissing,  // no folder, or one that cannot be read: show `message`, then end the program
    BadSwitch,      // open on `folder`, show `message`, then end the program; AutoMode stays 0
    // A third parameter (or more) after a folder and a right switch: as BadSwitch.
    ExtraParameter,
};

struct CommandLineRequest {
    CommandLineOutcome outcome = CommandLineOutcome::NoParameter;
    QByteArray folder;  // absolute path, raw bytes: set for Folder, BadSwitch and ExtraParameter
    int autoMode = 0;
    QString message;  // the plain message box's text: set for every outcome but the first two
};

// The parameters after the program's name: argv[1] .. argv[argc - 1], bytes unchanged.
QList<QByteArray> CommandLineParameters(int argc, char** argv);

// Reads `parameters`; a relative folder is taken relative to `workingDirectory` (an absolute
// path; empty when it is not known, and then a relative folder counts as missing).
CommandLineRequest ReadCommandLine(const QList<QByteArray>& parameters, const QByteArray& workingDirectory);

// The process's working directory as raw bytes; empty when it cannot be read (removed, say).
QByteArray WorkingDirectory();

// The messages, exactly as the user sees them. `folder` is the parameter as given, or the
// folder chosen in the window.
QString FolderMissingText(const QByteArray& folder);
// A folder that is there but cannot be listed or entered; `ending` follows the folder's
// sentence (the command line ends the program, the window goes on).
QString FolderUnreadableText(const QByteArray& folder, bool ending);
QString BadSwitchText();
QString ExtraParameterText();

// The message for MORVIK_COUNT_WALKERS's `value` (nullptr when unset) when it names no number
// of walkers the count takes (1 to measure::kMostWalkers), nor "auto", nor nothing; else empty.
QString CountWalkersProblem(const char* value);

}  // namespace ui
