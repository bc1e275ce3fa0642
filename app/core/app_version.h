#pragma once

#include <QString>

#include <optional>

// The application's version text as the platform reports it (on Windows the executable's version
// information; elsewhere the version the build was made with), or none when it cannot be read.
[[nodiscard]] std::optional<QString> platformApplicationVersion();
