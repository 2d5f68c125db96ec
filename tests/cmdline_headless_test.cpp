#include "platform/Headless.h"
#include "platform/MessageBox.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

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
    std::vector<std::string> args;
    bool offscreen;
};

TEST_F(HeadlessTest, ChoosesOffscreenOnlyWithoutDisplayOrChosenPlatform)
{
    const HeadlessCase cases[] = {
        {nullptr, nullptr, nullptr, {}, true},
        {nullptr, nullptr, nullptr, {"/data", "/S"}, true},
        {"", "", "", {}, true},
        {nullptr, nullptr, nullptr, {"/data", "-platform"}, true},  // no value: Qt ignores it
        {":0", nullptr, nullptr, {}, false},
        {nullptr, "wayland-0", nullptr, {}, false},
        {nullptr, nullptr, "xcb", {}, false},
        {nullptr, nullptr, nullptr, {"-platform", "minimal", "/data"}, false},
        {nullptr, nullptr, nullptr, {"/data", "--platform", "vnc"}, false},
    };
    for (const HeadlessCase& c : cases) {
        Set("DISPLAY", c.display);
        Set("WAYLAND_DISPLAY", c.wayland);
        Set("QT_QPA_PLATFORM", c.platform);
        platform::SetHeadless(false);
        std::vector<std::string> args{"Morvik"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        SCOPED_TRACE(::testing::Message() << (c.display ? c.display : "-") << " "
                                          << (c.wayland ? c.wayland : "-") << " "
                                          << (c.platform ? c.platform : "-") << " args "
                                          << c.args.size());

        EXPECT_EQ(platform::UseOffscreenWithoutDisplay(static_cast<int>(args.size()), argv.data()),
                  c.offscreen);

        EXPECT_EQ(platform::IsHeadless(), c.offscreen);
        const char* chosen = std::getenv("QT_QPA_PLATFORM");
        if (c.offscreen)
            EXPECT_STREQ(chosen, "offscreen");
        else if (c.platform)
            EXPECT_STREQ(chosen, c.platform);
        else
            EXPECT_EQ(chosen, nullptr);
    }
}

TEST_F(HeadlessTest, AnInvisiblePlatformMarksTheProgramHeadless)
{
    platform::SetHeadless(false);
    EXPECT_TRUE(platform::NoteInvisiblePlatform());  // the tests run on "offscreen"
    EXPECT_TRUE(platform::IsHeadless());
}

}  // namespace
