#pragma once
// The 20-second shutdown countdown of a "/SE" run, on the main window's two start buttons.
//
// It brings `window` to the top and keeps it there, in front of the program's other windows
// and active, until the countdown ends (under a window manager as well: see Countdown.cpp);
// enables both buttons, gives `diskSizBTN` the focus, sets
// `flags.ShutdownPending` and captions `diskSizBTN` "シャットダウン中止". Then, pass after pass,
// it processes pending messages (platform::ProcessPendingMessagesNow), ends once the clock
// (platform::CurrentDateTime) is past the deadline or ShutdownPending has been cleared, and
// otherwise captions `fileSizBTN` "(残 N 秒)" with the whole seconds left. A click on either
// start button cancels: its handler, run inside the message processing, clears
// ShutdownPending and restores the captions, and the countdown leaves them as they are.
//
// There is no timer: the loop polls. Between passes it sleeps 10 ms, so that 20 seconds of
// polling do not hold a processor core at full load; a click is still handled within 10 ms.
//
// The caller owns the window and the buttons; they must outlive the call.
#include "ui/SharedFlags.h"

#include <QString>

class QPushButton;
class QWidget;

namespace ui {

enum class CountdownEnd {
    Cancelled,          // a start button cleared ShutdownPending: no request made
    ShutdownRequested,  // the system accepted the request
    ShutdownFailed,     // the request was made and refused; its steps reported why
};

// Runs the countdown; when ShutdownPending is still set at its end, asks for the shutdown
// (platform::RequestSystemShutdown). ShutdownPending is left as it is: set after a request,
// even one that failed.
CountdownEnd RunShutdownCountdown(QWidget* window, QPushButton* diskSizBTN, QPushButton* fileSizBTN,
                                  SharedFlags& flags);

// "(残 N 秒)": N is the whole seconds of `msecsLeft`, the milliseconds dropped; never below 0.
QString CountdownCaption(qint64 msecsLeft);

}  // namespace ui
