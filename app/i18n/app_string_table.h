#pragma once

#include "i18n/app_string_keys.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

// One row of a language table: a key and its text, both compiled in.
struct AppStringEntry
{
    std::u16string_view key;
    std::u16string_view text;
};

using AppStringTable = std::span<const AppStringEntry>;

#define ZANTO_APP_STRING_KEY_NAME(name) std::u16string_view(u"" #name),
inline constexpr std::array kAppStringKeyNames = {ZANTO_APP_STRING_KEYS(ZANTO_APP_STRING_KEY_NAME)};
#undef ZANTO_APP_STRING_KEY_NAME

// A table that misses, repeats or reorders a key does not compile.
template <std::size_t N>
consteval bool holdsEveryKeyInOrder(const AppStringEntry (&entries)[N])
{
    if (N != kAppStringKeyNames.size())
        return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (entries[i].key != kAppStringKeyNames[i] || entries[i].text.empty())
            return false;
    }
    return true;
}

AppStringTable frenchStringTable();
AppStringTable arabicStringTable();
AppStringTable englishStringTable();
AppStringTable spanishStringTable();
