/*
 * Checks how a Qt platform is picked from the environment. UseOffscreenWithoutDisplay reports a
 * DisplayState and leaves its choice in two process-wide places, QT_QPA_PLATFORM and the headless
 * mark, so the fixture saves the variables before a test and puts them back after it. The table
 * test sets both up afresh for each row and replaces the display probe; a second test uses the
 * real probe, and the last one checks the mark alone.
 */
#include "platform/Headless.h"
#include "platform/MessageBox.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The destructor pairs these names with saved_ by index. A variable that a test sets but that is
// not listed here would leak into later tests.
const char* const kVariables[] = {
    "DISPLAY",          "WAYLAND_DISPLAY",     "QT_QPA_PLATFORM",    "XDG_RUNTIME_DIR",
    "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP"};

// Saves the display variables and the headless mark, and puts them back afterwards.
class HeadlessTest : public ::testing::Test {
protected:
    HeadlessTest()
    {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // Copied into a string, since a later setenv may invalidate getenv's pointer. nullopt
            // keeps "unset" apart from "set to nothing".
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~HeadlessTest() override
    {
        for (size_t i = 0; i < saved_.size(); ++i)
            Set(kVariables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        platform::SetHeadless(false);
    }

    static void Set(const char* name, const char* value)
    {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

    std::vector<std::optional<std::string>> saved_;
};

// In the five inputs nullptr unsets the variable and "" sets it empty; the second row expects
// empty values to count as absent.
struct HeadlessCase {
    const char* display;
    const char* wayland;
    const char* platform;
    const char* session;  // XDG_SESSION_TYPE
    const char* desktop;  // XDG_CURRENT_DESKTOP
    platform::DisplayState state;
    // Qt tries a list from left to right: "wayland;xcb;offscreen" falls back to xcb, then to
    // offscreen.
    const char* chosen;  // QT_QPA_PLATFORM after the call
    bool headless;
};

// Displays named ":live" and "wayland-live" answer; any other does not. A display that answers
// gets Qt's own choice with offscreen after it, for a display gone before Qt connects.
TEST_F(HeadlessTest, ChoosesOffscreenWithoutADisplayThatAnswersUnlessAPlatformIsChosen)
{
    using platform::DisplayState;
    // Stays in force for all rows, so displays on the machine running the test cannot change a
    // result.
    const platform::ScopedDisplayProbeOverride probe(
        [](const char*, const QByteArray& value) { return value == ":live" || value == "wayland-live"; });
    // One answering display is enough: ":99" with "wayland-live" is Reachable. Wayland comes first
    // only in the KDE row; the same session under "ubuntu:GNOME" expects xcb first. A chosen
    // platform wins over the probe: "xcb" stays although ":99" does not answer.
    const HeadlessCase cases[] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr, DisplayState::Absent, "offscreen", true},
        {"", "", "", nullptr, nullptr, DisplayState::Absent, "offscreen", true},
        {":live", nullptr, nullptr, nullptr, nullptr, DisplayState::Reachable, "xcb;wayland;offscreen",
         false},
        {":live", nullptr, nullptr, "x11", nullptr, DisplayState::Reachable, "xcb;wayland;offscreen", false},
        {nullptr, "wayland-live", nullptr, "wayland", "KDE", DisplayState::Reachable, "wayland;xcb;offscreen",
         false},
        {nullptr, "wayland-live", nullptr, "wayland", "ubuntu:GNOME", DisplayState::Reachable,
         "xcb;wayland;offscreen", false},
        {":live", "wayland-0", nullptr, nullptr, nullptr, DisplayState::Reachable, "xcb;wayland;offscreen",
         false},
        {":99", "wayland-live", nullptr, nullptr, nullptr, DisplayState::Reachable, "xcb;wayland;offscreen",
         false},
        {":99", nullptr, nullptr, nullptr, nullptr, DisplayState::Unreachable, "offscreen", true},
        {":99", "wayland-0", nullptr, "wayland", nullptr, DisplayState::Unreachable, "offscreen", true},
        {nullptr, "wayland-0", nullptr, nullptr, nullptr, DisplayState::Unreachable, "offscreen", true},
        {":99", nullptr, "xcb", nullptr, nullptr, DisplayState::PlatformChosen, "xcb", false},
        {nullptr, nullptr, "minimal", nullptr, nullptr, DisplayState::PlatformChosen, "minimal", true},
        {":live", nullptr, "offscreen", nullptr, nullptr, DisplayState::PlatformChosen, "offscreen", true},
    };
    for (const HeadlessCase& c : cases) {
        Set("DISPLAY", c.display);
        Set("WAYLAND_DISPLAY", c.wayland);
        Set("QT_QPA_PLATFORM", c.platform);
        Set("XDG_SESSION_TYPE", c.session);
        Set("XDG_CURRENT_DESKTOP", c.desktop);
        // Cleared so that the desktop session of whoever runs the tests cannot influence a row.
        Set("XDG_SESSION_DESKTOP", nullptr);
        // Without this, the true left by an offscreen row would carry over into the next row.
        platform::SetHeadless(false);
        SCOPED_TRACE(::testing::Message()
                     << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
                     << (c.platform ? c.platform : "-") << " " << (c.session ? c.session : "-") << " "
                     << (c.desktop ? c.desktop : "-"));

        EXPECT_EQ(platform::UseOffscreenWithoutDisplay(), c.state);

        EXPECT_EQ(platform::IsHeadless(), c.headless);
        EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), c.chosen);
    }
}

// The real probe: nothing listens on a display number with neither a socket nor a lock file.
TEST_F(HeadlessTest, ADisplayWithNothingThereDoesNotAnswer)
{
    // The test binary's main sets this to "offscreen" when it is unset, and a chosen platform
    // would give PlatformChosen instead of a probe.
    Set("QT_QPA_PLATFORM", nullptr);
    Set("WAYLAND_DISPLAY", "morvik-no-such-display");
    Set("DISPLAY", ":4719");
    // Checks the premise first: a server really holding 4719 stops the test here, not with a
    // puzzling state below.
    ASSERT_NE(::access("/tmp/.X11-unix/X4719", F_OK), 0);
    EXPECT_EQ(platform::UseOffscreenWithoutDisplay(), platform::DisplayState::Unreachable);
}

TEST_F(HeadlessTest, AnInvisiblePlatformMarksTheProgramHeadless)
{
    platform::SetHeadless(false);
    EXPECT_TRUE(platform::NoteInvisiblePlatform());  // the tests run on "offscreen"
    EXPECT_TRUE(platform::IsHeadless());
}

}  // namespace
