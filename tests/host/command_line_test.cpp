// ctest-label: core
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One unpaired surrogate empties the whole result, not just its own place: the valid 'a' and 'b'
// around 0xD83D are dropped too.
TEST(ToUtf8, ConvertsValidTextAndEmptiesInvalidText)
{
    const char16_t loneHigh[] = {u'a', 0xD83D, u'b', 0};
    const char16_t loneLow[] = {0xDE00, 0};
    const char16_t highAtEnd[] = {u'x', 0xD83D, 0};
    const struct
    {
        const char *name;
        const char16_t *text;
        std::string expected;
    } cases[] = {
        {"missing", nullptr, ""},
        {"empty", u"", ""},
        {"ascii", u"--kiosk", "--kiosk"},
        {"accents and arabic", u"caf\u00e9 \u0627\u0644\u0635", "caf\xc3\xa9 \xd8\xa7\xd9\x84\xd8\xb5"},
        {"surrogate pair", u"\U0001F600", "\xf0\x9f\x98\x80"},
        {"lone high surrogate", loneHigh, ""},
        {"lone low surrogate", loneLow, ""},
        {"high surrogate at the end", highAtEnd, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toUtf8(c.text), c.expected) << c.name;
}

TEST(ToUtf8, ReadsAtMost32767Units)
{
    // Longer than the limit by 7233 units: the text is cut, not refused.
    const std::u16string longText(40000, u'a');
    EXPECT_EQ(toUtf8(longText.c_str()), std::string(32767, 'a'));
}

TEST(CommandLineArgumentsUtf8, DropsTheProgramAndKeepsEveryPosition)
{
    const char *const plain[] = {"/opt/zanto/tillo_zanto", "a", "b", nullptr};
    EXPECT_EQ(commandLineArgumentsUtf8(3, plain), (std::vector<std::string>{"a", "b"}));

    // Invalid bytes become an empty string instead of vanishing, so "-platform" keeps index 4.
    const char *const mixed[] = {"tillo_zanto", "\xff\xfe", "", "caf\xc3\xa9", "\xc3", "-platform", nullptr};
    EXPECT_EQ(commandLineArgumentsUtf8(6, mixed),
              (std::vector<std::string>{"", "", "caf\xc3\xa9", "", "-platform"}));

    const char *const alone[] = {"tillo_zanto", nullptr};
    EXPECT_TRUE(commandLineArgumentsUtf8(1, alone).empty());
    // With a count of zero there is no program name to skip, and the null array must not be read.
    EXPECT_TRUE(commandLineArgumentsUtf8(0, nullptr).empty());
}
