#include "platform/Headless.h"
#include "platform/MessageBox.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"};

// Saves the display variables and the headless mark, and puts them back afterwards.
class HeadlessTest : public ::testing::Test {
protected:
    HeadlessTest()
    {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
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

struct HeadlessCase {
    const char* display;
    const char* wayland;
    const char* platform;
    platform::DisplayState state;
    bool offscreen;  // QT_QPA_PLATFORM set to "offscreen" by the call
    bool headless;
};

// Displays named ":live" and "wayland-live" answer; any other does not.
TEST_F(HeadlessTest, ChoosesOffscreenWithoutADisplayThatAnswersUnlessAPlatformIsChosen)
{
    using platform::DisplayState;
    const platform::ScopedDisplayProbeOverride probe(
        [](const char*, const QByteArray& value) { return value == ":live" || value == "wayland-live"; });
    const HeadlessCase cases[] = {
        {nullptr, nullptr, nullptr, DisplayState::Absent, true, true},
        {"", "", "", DisplayState::Absent, true, true},
        {":live", nullptr, nullptr, DisplayState::Reachable, false, false},
        {nullptr, "wayland-live", nullptr, DisplayState::Reachable, false, false},
        {":live", "wayland-0", nullptr, DisplayState::Reachable, false, false},
        {":99", "wayland-live", nullptr, DisplayState::Reachable, false, false},
        {":99", nullptr, nullptr, DisplayState::Unreachable, true, true},
        {":99", "wayland-0", nullptr, DisplayState::Unreachable, true, true},
        {nullptr, "wayland-0", nullptr, DisplayState::Unreachable, true, true},
        {":99", nullptr, "xcb", DisplayState::PlatformChosen, false, false},
        {nullptr, nullptr, "minimal", DisplayState::PlatformChosen, false, true},
        {":live", nullptr, "offscreen", DisplayState::PlatformChosen, false, true},
    };
    for (const HeadlessCase& c : cases) {
        Set("DISPLAY", c.display);
        Set("WAYLAND_DISPLAY", c.wayland);
        Set("QT_QPA_PLATFORM", c.platform);
        platform::SetHeadless(false);
        SCOPED_TRACE(::testing::Message()
                     << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
                     << (c.platform ? c.platform : "-"));

        EXPECT_EQ(platform::UseOffscreenWithoutDisplay(), c.state);

        EXPECT_EQ(platform::IsHeadless(), c.headless);
        const char* chosen = std::getenv("QT_QPA_PLATFORM");
        if (c.offscreen) {
            EXPECT_STREQ(chosen, "offscreen");
        } else if (c.platform) {
            EXPECT_STREQ(chosen, c.platform);
        } else {
            EXPECT_EQ(chosen, nullptr);
        }
    }
}

// The real probe: nothing listens on a display number with neither a socket nor a lock file.
TEST_F(HeadlessTest, ADisplayWithNothingThereDoesNotAnswer)
{
    Set("QT_QPA_PLATFORM", nullptr);
    Set("WAYLAND_DISPLAY", "morvik-no-such-display");
    Set("DISPLAY", ":4719");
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
