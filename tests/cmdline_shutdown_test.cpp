/*
 * Runs usr::RunShutdownSteps against a fake system with three preset answers and checks the calls
 * made, the messages shown and the value returned. A step that fails must add its own message
 * without stopping the steps after it.
 */
#include "platform/MessageBox.h"
#include "usr/ShutdownSteps.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class FakeSystem : public usr::ShutdownSystem {
public:
    FakeSystem(bool bus, bool allowed, bool accepted) : bus_(bus), allowed_(allowed), accepted_(accepted) {}
    bool reachBus() override { return Step("bus", bus_); }
    bool powerOffAllowed() override { return Step("allowed", allowed_); }
    bool requestPowerOff() override { return Step("poweroff", accepted_); }
    std::vector<std::string> calls;

private:
    // Logs the name before returning the preset answer, so refused steps appear in calls too.
    bool Step(const char* name, bool result)
    {
        calls.emplace_back(name);
        return result;
    }
    bool bus_, allowed_, accepted_;
};

TEST(ShutdownSteps, EveryStepRunsAndEachFailureNamesItself)
{
    const struct {
        bool bus, allowed, accepted;
        QStringList messages;
    } cases[] = {
        {true, true, true, {}},
        {false, true, true, {"OpenProcessToken"}},
        {true, false, true, {"AdjustTokenPrivileges"}},
        {true, true, false, {"ExitWindowsEx"}},
        {false, false, false, {"OpenProcessToken", "AdjustTokenPrivileges", "ExitWindowsEx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bus << c.allowed << c.accepted);
        QStringList shown;
        // The handler holds shown by reference, so shown is declared first and outlives it.
        platform::ScopedMessageBoxOverride boxes(
            [&](platform::BoxKind kind, const QString& caption, const QString& text) {
                EXPECT_EQ(kind, platform::BoxKind::Plain);
                EXPECT_EQ(caption, platform::ApplicationTitle());
                shown << text;
            });
        FakeSystem system(c.bus, c.allowed, c.accepted);

        const bool accepted = usr::RunShutdownSteps(system);

        // Same list for every case: a failed bus or permission step must not hold back the
        // power-off request.
        EXPECT_EQ(system.calls, (std::vector<std::string>{"bus", "allowed", "poweroff"}));
        EXPECT_EQ(shown, c.messages);
        // Only the last answer decides the result: false, true, true shows one message yet returns
        // true.
        EXPECT_EQ(accepted, c.accepted);
    }
}

}  // namespace
