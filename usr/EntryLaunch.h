#pragma once
// Starting a desktop entry as a whole, as the file manager does when it opens a file
// (g_app_info_launch_uris with the files' file:// URIs): GIO reads
// the entry's Exec line, expands its field codes (%f a path, %U URIs, ...) into arguments of
// their own, keeps its wrappers ("env VAR=1 editor", "flatpak run ...") and opens a terminal
// for Terminal=true. No shell ever sees the files' names. Nobody waits for the started program.
#include "platform/ScopedOverride.h"

#include <QByteArray>
#include <QList>
#include <functional>

namespace usr {

// Launches the entry whose desktop file id is `entryId` ("editor.desktop") with `files`
// (paths, raw bytes). True when GIO started it; false when the entry is unknown or GIO
// reports that it could not be started. An entry that runs in a terminal (Terminal=true)
// which GIO cannot start, since it knows none of the terminals installed, is started in the
// user's terminal as Debian names it, x-terminal-emulator, as GIO starts it in those it knows:
// "TERMINAL -e" and the entry's command.
bool LaunchDesktopEntry(const QByteArray& entryId, const QList<QByteArray>& files);

// Whether the entry runs in a terminal (Terminal=true); false for an unknown entry.
bool EntryNeedsTerminal(const QByteArray& entryId);

// Test seam: while the object lives, LaunchDesktopEntry() calls `launch` instead of GIO.
using EntryLaunch = std::function<bool(const QByteArray& entryId, const QList<QByteArray>& files)>;

class ScopedEntryLaunchOverride : public platform::ScopedOverride<EntryLaunch> {
public:
    explicit ScopedEntryLaunchOverride(EntryLaunch launch);
};

}  // namespace usr
