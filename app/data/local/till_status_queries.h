#pragma once

#include "data/local/database_connection.h"

#include <QString>

#include <functional>
#include <optional>

class ZantoDatabase;

// The two facts every till screen shows in its header: how many changes still wait to reach the
// server, and which business day is open (none when the day is closed).
[[nodiscard]] WatchHandle watchPendingOutboxCount(ZantoDatabase &db, std::function<void(qint64)> onCount,
                                                  std::function<void(const QString &)> onError);
[[nodiscard]] WatchHandle watchOpenBusinessDay(ZantoDatabase &db,
                                               std::function<void(const std::optional<QString> &)> onDate,
                                               std::function<void(const QString &)> onError);
