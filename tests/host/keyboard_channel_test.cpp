// ctest-label: core
#include "keyboard_channel.h"
#include "recording_touch_keyboard.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {
// Goes through the function pointer and hands the struct's own context back, as a caller that
// knows only the C struct has to.
int call(const ZantoHostChannel *channel, const char *name, const char *method)
{
    return channel->invokeMethod(channel->context, name, method);
}

// Only showing throws, so a hide on the same object proves that the channel still answers after a
// failure.
class BrokenKeyboard final : public TouchKeyboardBackend
{
public:
    void showTouchKeyboard() override { throw std::runtime_error("no shell"); }
    void hideTouchKeyboard() override {}
};
} // namespace

TEST(KeyboardChannel, AnswersShowAndHideAndNothingElse)
{
    // Names match exactly: another case or a trailing space is enough to be refused. A null
    // channel or method gets the same answer as an unknown one, and no refused call may reach the
    // keyboard.
    const struct
    {
        const char *channel;
        const char *method;
        int answer;
        std::vector<std::string> calls;
    } cases[] = {
        {ZANTO_KEYBOARD_CHANNEL, "show", ZANTO_CHANNEL_OK, {"show"}},
        {ZANTO_KEYBOARD_CHANNEL, "hide", ZANTO_CHANNEL_OK, {"hide"}},
        {ZANTO_KEYBOARD_CHANNEL, "Show", ZANTO_CHANNEL_NOT_IMPLEMENTED, {}},
        {ZANTO_KEYBOARD_CHANNEL, "show ", ZANTO_CHANNEL_NOT_IMPLEMENTED, {}},
        {ZANTO_KEYBOARD_CHANNEL, "toggle", ZANTO_CHANNEL_NOT_IMPLEMENTED, {}},
        {ZANTO_KEYBOARD_CHANNEL, "", ZANTO_CHANNEL_NOT_IMPLEMENTED, {}},
        {"lunet.kordo.tillozanto/printer", "show", ZANTO_CHANNEL_NOT_IMPLEMENTED, {}},
        {ZANTO_KEYBOARD_CHANNEL, nullptr, ZANTO_CHANNEL_NOT_IMPLEMENTED, {}},
        {nullptr, "show", ZANTO_CHANNEL_NOT_IMPLEMENTED, {}},
    };
    for (const auto &c : cases) {
        // New for each row, so the recorded calls belong to that row alone.
        RecordingTouchKeyboard keyboard;
        KeyboardChannel channel(keyboard);
        EXPECT_EQ(call(channel.native(), c.channel, c.method), c.answer)
            << (c.channel ? c.channel : "(null)") << ' ' << (c.method ? c.method : "(null)");
        EXPECT_EQ(keyboard.calls(), c.calls);
    }
}

TEST(KeyboardChannel, NothingUnwindsIntoTheApplication)
{
    BrokenKeyboard keyboard;
    KeyboardChannel channel(keyboard);
    // In place before the failing call, since the message is written during it; the exact list
    // then also rules out a second line.
    LogCapture log("zanto.host.keyboard");
    EXPECT_EQ(call(channel.native(), ZANTO_KEYBOARD_CHANNEL, "show"), ZANTO_CHANNEL_ERROR);
    // The application ignores the code: the cause is in the host's log alone.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("the system keyboard did not answer \"show\": no shell")});
    EXPECT_EQ(call(channel.native(), ZANTO_KEYBOARD_CHANNEL, "hide"), ZANTO_CHANNEL_OK);
    // The same function with no object behind it: it has to answer without reaching for a
    // keyboard.
    const ZantoHostChannel withoutContext{nullptr, channel.native()->invokeMethod};
    EXPECT_EQ(call(&withoutContext, ZANTO_KEYBOARD_CHANNEL, "hide"), ZANTO_CHANNEL_NOT_IMPLEMENTED);
}
