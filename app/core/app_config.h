#pragma once

#include <QString>

// The configuration the service container provides: the server origin, without the API path.
struct AppConfig
{
    QString baseUrl;
};
