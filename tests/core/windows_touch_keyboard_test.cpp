/*
 * Tests the path from a navigation change to the native keyboard call: the observer asks the
 * keyboard to hide, the keyboard calls a channel, and the channel calls a C function of the host.
 * FakeHost stands at the far end with a chosen answer and a log of calls. ThrowingChannel replaces
 * the channel where a failure of another kind is needed. Together the tests fix which failures are
 * swallowed, which pass through, and when the hides happen.
 */
#include "core/host_channel.h"
#include "core/native_host_channel.h"
#include "core/windows_keyboard_observer.h"
#include "core/windows_touch_keyboard.h"
#include "core/zanto_host_channel.h"
#include "support/wait_until.h"
#include "support/await.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// A host boundary that answers every call with a fixed code and remembers what it was asked.
struct FakeHost
{
    int answer = ZANTO_CHANNEL_OK;
    std::vector<std::string> calls;
    // A lambda without captures converts to the plain function pointer the C struct needs, so the
    // object travels as the context. That context is this object's address: a copy of a FakeHost
    // would still log into the original, so keep it in place.
    ZantoHostChannel native{this, [](void *context, const char *channel, const char *method) {
                                auto *self = static_cast<FakeHost *>(context);
                                self->calls.push_back(std::string(channel) + ' ' + method);
                                return self->answer;
                            }};
};

enum class KeyboardOutcome { Completes, Missing, HostError };

// Turns the three expected endings into values that a table can compare. Any other exception
// passes through and fails the test.
KeyboardOutcome outcomeOf(HostChannel &channel, const QString &method)
{
    try {
        await(channel.invokeMethod(method));
        return KeyboardOutcome::Completes;
    } catch (const MissingHostChannelError &) {
        return KeyboardOutcome::Missing;
    } catch (const HostChannelError &) {
        return KeyboardOutcome::HostError;
    }
}

// A channel whose every call fails the way the test chooses.
class ThrowingChannel final : public HostChannel
{
public:
    // Left empty, calls complete normally. When set, it throws inside the coroutine, so the error
    // reaches whoever awaits the task.
    std::function<void()> fail;
    int calls = 0;
    QCoro::Task<> invokeMethod(QString) override
    {
        ++calls;
        if (fail)
            fail();
        co_return;
    }
};
} // namespace

TEST(NativeHostChannel, MapsTheHostAnswersToOutcomes)
{
    const struct
    {
        // The code 42 is none of the named answers and must count as a host error, not as success.
        int answer;
        KeyboardOutcome expected;
    } cases[] = {
        {ZANTO_CHANNEL_OK, KeyboardOutcome::Completes},
        {ZANTO_CHANNEL_NOT_IMPLEMENTED, KeyboardOutcome::Missing},
        {ZANTO_CHANNEL_ERROR, KeyboardOutcome::HostError},
        {42, KeyboardOutcome::HostError},
    };
    for (const auto &c : cases) {
        FakeHost host;
        host.answer = c.answer;
        NativeHostChannel channel(&host.native, ZANTO_KEYBOARD_CHANNEL);
        EXPECT_EQ(outcomeOf(channel, QStringLiteral("show")), c.expected) << c.answer;
        EXPECT_EQ(host.calls, std::vector<std::string>{"lunet.kordo.tillozanto/keyboard show"});
    }
}

TEST(NativeHostChannel, HostWithoutChannelIsMissing)
{
    NativeHostChannel absent(nullptr, ZANTO_KEYBOARD_CHANNEL);
    EXPECT_EQ(outcomeOf(absent, QStringLiteral("hide")), KeyboardOutcome::Missing);
    // A table without a function is treated like no table at all; calling through its null pointer
    // would crash.
    const ZantoHostChannel noFunction{nullptr, nullptr};
    NativeHostChannel empty(&noFunction, ZANTO_KEYBOARD_CHANNEL);
    EXPECT_EQ(outcomeOf(empty, QStringLiteral("hide")), KeyboardOutcome::Missing);
}

TEST(WindowsTouchKeyboard, CallsShowAndHideAndIgnoresChannelFailures)
{
    // The log is checked for each answer, so a failed show must not stop the later hide from
    // reaching the host.
    for (const int answer : {ZANTO_CHANNEL_OK, ZANTO_CHANNEL_NOT_IMPLEMENTED, ZANTO_CHANNEL_ERROR}) {
        FakeHost host;
        host.answer = answer;
        NativeHostChannel channel(&host.native, ZANTO_KEYBOARD_CHANNEL);
        WindowsTouchKeyboard keyboard(channel);
        EXPECT_NO_THROW(await(keyboard.show())) << answer;
        EXPECT_NO_THROW(await(keyboard.hide())) << answer;
        EXPECT_EQ(host.calls, (std::vector<std::string>{"lunet.kordo.tillozanto/keyboard show",
                                                        "lunet.kordo.tillozanto/keyboard hide"}));
    }
    NativeHostChannel absent(nullptr, ZANTO_KEYBOARD_CHANNEL);
    WindowsTouchKeyboard withoutHost(absent);
    EXPECT_NO_THROW(await(withoutHost.show()));
    EXPECT_NO_THROW(await(withoutHost.hide()));
}

TEST(WindowsTouchKeyboard, PassesOnFailuresThatAreNotTheChannels)
{
    ThrowingChannel channel;
    // A logic_error is not a channel error, so the keyboard must let it out instead of hiding a
    // programming mistake.
    channel.fail = [] { throw std::logic_error("broken codec"); };
    WindowsTouchKeyboard keyboard(channel);
    EXPECT_THROW(await(keyboard.hide()), std::logic_error);
}

TEST(WindowsKeyboardObserver, HidesAtOnceAndAgainAfterTheDelayOnEveryChange)
{
    EXPECT_EQ(WindowsKeyboardObserver::defaultSecondHideDelay, std::chrono::milliseconds(350));
    const struct
    {
        const char *name;
        void (NavigationObserver::*change)();
    } changes[] = {
        {"push", &NavigationObserver::didPush},
        {"pop", &NavigationObserver::didPop},
        {"remove", &NavigationObserver::didRemove},
        {"replace", &NavigationObserver::didReplace},
    };
    for (const auto &c : changes) {
        FakeHost host;
        host.answer = ZANTO_CHANNEL_NOT_IMPLEMENTED;
        NativeHostChannel channel(&host.native, ZANTO_KEYBOARD_CHANNEL);
        WindowsTouchKeyboard keyboard(channel);
        WindowsKeyboardObserver observer(keyboard, std::chrono::milliseconds(20));
        // Calling through the base interface checks that the observer overrides the four callbacks
        // a navigator uses.
        NavigationObserver &navigatorSide = observer;
        (navigatorSide.*c.change)();
        // The event loop has not run since the change, so this first call must have been made
        // directly and not by a timer.
        EXPECT_EQ(host.calls.size(), 1u) << c.name;
        // Waiting runs the event loop, which lets the delayed hide happen.
        EXPECT_TRUE(waitUntil([&] { return host.calls.size() == 2; })) << c.name;
        EXPECT_EQ(host.calls.back(), "lunet.kordo.tillozanto/keyboard hide") << c.name;
    }
}

// Each change owes two hides, so two changes make 2 calls at once and 4 in the end. If the second
// change restarted a shared timer, the count would stop at 3.
TEST(WindowsKeyboardObserver, SecondHideRunsEvenAfterAnotherChange)
{
    FakeHost host;
    NativeHostChannel channel(&host.native, ZANTO_KEYBOARD_CHANNEL);
    WindowsTouchKeyboard keyboard(channel);
    WindowsKeyboardObserver observer(keyboard, std::chrono::milliseconds(20));
    observer.didPush();
    observer.didPop();
    EXPECT_EQ(host.calls.size(), 2u);
    EXPECT_TRUE(waitUntil([&] { return host.calls.size() == 4; }));
}
