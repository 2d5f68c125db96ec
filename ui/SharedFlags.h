#pragma once
// The program's shared flags: plain variables, read and written on the user-interface thread
// only. The main window owns their meaning and gives them their first values when it is
// created; the walks read none of them (the window's walk control answers for them).
namespace morvik {

// The measure of the last start button pressed (or of the unattended run): true on disk,
// false file length. On disk before any count. Handed to each walk of a count pass, and read
// by the reports for the measure's name.
extern bool SizeMode;

// Set only by the stop button; answered by the window's walk control right after each
// processing of pending messages. Cleared when a count pass ends.
extern bool StopRequested;

// Unattended mode: 0 none, 1 "/S", 2 "/SE".
extern int AutoMode;

// True until the first activation of the main window has started the unattended run.
extern bool FirstActivation;

// Set by the shutdown countdown, cleared only by the count pass's cancel branch.
extern bool ShutdownPending;

}  // namespace morvik
