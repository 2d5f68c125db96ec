/*
 * Reduces Qt's stack of override cursors to a single on/off state held in one flag.
 */
#include "usr/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace usr {
namespace {
bool g_shown = false;
}

void SetBusyCursor(bool on)
{
    // A second push would need a second restore, so repeats stop here.
    if (on == g_shown)
        return;
    g_shown = on;
    if (on)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

bool BusyCursorShown() { return g_shown; }

}  // namespace usr
