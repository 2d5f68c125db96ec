#pragma once
// The whole screen's busy cursor, kept single-level like a screen cursor: switching it on
// twice and off once gives the normal cursor.
namespace usr {
void SetBusyCursor(bool on);
bool BusyCursorShown();

// The busy cursor for a handler's work: on while it lives, and back to normal on every way
// out, a failure included; end() puts it back earlier.
class BusyCursorScope {
public:
    BusyCursorScope() { SetBusyCursor(true); }
    ~BusyCursorScope() { end(); }
    void end() { SetBusyCursor(false); }
    BusyCursorScope(const BusyCursorScope&) = delete;
    BusyCursorScope& operator=(const BusyCursorScope&) = delete;
};
}  // namespace usr
