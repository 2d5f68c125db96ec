#pragma once
// The program's shared flags, in one object that the main window owns and hands to whoever
// needs them: its walk passes and the shutdown countdown. Read and written on the
// user-interface thread only; the walks read none of them (the window's walk control answers
// for them). A new object holds the values of a newly created main window.
namespace ui {

// The design's names are kept, so the members read as the flags they always were.
// NOLINTBEGIN(readability-identifier-naming)
struct SharedFlags {
    // The measure of the last start button pressed (or of the unattended run): true on disk,
    // false file length. On disk before any count. Handed to each walk of a count pass, and
    // read by the reports for the measure's name.
    bool SizeMode = true;

    // Set only by the stop button; answered by the window's walk control right after each
    // processing of pending messages. Cleared when a count pass ends.
    bool StopRequested = false;

    // Unattended mode: 0 none, 1 "/S", 2 "/SE".
    int AutoMode = 0;

    // True until the first activation of the main window has started the unattended run.
    bool FirstActivation = true;

    // Set by the shutdown countdown, cleared only by the count pass's cancel branch.
    bool ShutdownPending = false;
};
// NOLINTEND(readability-identifier-naming)

}  // namespace ui
