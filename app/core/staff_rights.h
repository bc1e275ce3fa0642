#pragma once

#include "core/json.h"

#include <optional>

// Rights of the signed-in staff member that are not per-screen: each is the member's own flag when
// it is a boolean, else granted to managers only. No staff member: no right.
[[nodiscard]] bool staffCanAccessSettings(const std::optional<Json> &staff);
[[nodiscard]] bool staffCanSeePrintQueue(const std::optional<Json> &staff);
