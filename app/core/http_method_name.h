#pragma once

#include <QByteArray>
#include <QHttpServerRequest>

// The request line's word for a method the local HTTP server parsed ("GET", "POST"...);
// "UNKNOWN" for one it has no name for.
[[nodiscard]] QByteArray httpMethodName(QHttpServerRequest::Method method);
