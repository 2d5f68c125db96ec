#pragma once
// The whole screen's busy cursor, kept single-level like a screen cursor: switching it on
// twice and off once gives the normal cursor.
namespace usr {
void SetBusyCursor(bool on);
bool BusyCursorShown();
}  // namespace usr
