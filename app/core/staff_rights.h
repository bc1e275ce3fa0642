#pragma once

#include "core/json.h"

#include <QtGlobal>

#include <initializer_list>

#include <optional>
#include <string>

// Rights of the signed-in staff member that are not per-screen: each is the member's own flag when
// it is a boolean, else granted to managers only. No staff member: no right.
[[nodiscard]] bool staffCanAccessSettings(const std::optional<Json> &staff);
[[nodiscard]] bool staffCanSeePrintQueue(const std::optional<Json> &staff);

// A per-screen right: the member's `can_<right>` flag when present and not null (only true
// grants), else the `permissions` list when it is a list, else whether the role is one of
// defaultRoles. No staff member: no right.
[[nodiscard]] bool staffHasPermission(const std::optional<Json> &staff, const char *right,
                                      std::initializer_list<const char *> defaultRoles);
// The member's `role` when it is text, else empty (also with no staff member).
[[nodiscard]] std::string staffRoleOf(const std::optional<Json> &staff);
// The member's id as MemberId reads it.
[[nodiscard]] std::optional<qint64> staffIdOf(const std::optional<Json> &staff);
// The map's own "id" when it is a JSON integer (what the heartbeat and the sign-out send).
[[nodiscard]] std::optional<qint64> staffIntegerIdOf(const std::optional<Json> &staff);
