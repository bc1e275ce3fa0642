#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

// How the stored text of a setting reads and how a value is written back. Readers never fail on
// content: whatever is stored reads as some value of the key's type.
enum class SettingRule
{
    // "1" or "0"; any other text reads as the fallback. A missing row reads as the server's switch
    // `configEntry` when the key names one, else as the fallback. Written as "1" or "0".
    Flag,
    // One of `allowed`; any other text (or a missing row) reads as the server's text `configEntry`
    // when it is allowed, else as the fallback. A value outside the list is written as `refused`
    // (the fallback when `refused` is empty).
    Choice,
    // The stored text trimmed; empty or missing reads as the fallback. Written trimmed.
    Trimmed,
    // The stored text as it is; missing reads as none. Written as given, or trimmed when
    // `trimOnWrite` is set; writing none deletes the row.
    Text,
    // A JSON object; anything else reads as the fallback (an empty map, or none). Written compact;
    // writing none deletes the row.
    Map,
};

// One setting of the terminal: the row name in `sync_state_entries`, its type T, its default and
// how it reads. T is bool, QString, std::optional<QString>, Json or std::optional<Json>.
template<typename T>
struct SettingKey
{
    QString name;
    SettingRule rule = SettingRule::Text;
    T fallback{};
    QStringList allowed{};
    QString refused{};
    // An entry of the `settings` map of the terminal configuration that decides a missing value.
    const char *configEntry = nullptr;
    bool trimOnWrite = false;
};
