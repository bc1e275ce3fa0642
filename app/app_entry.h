#pragma once

// The one boundary between the host program and the application library: a plain C entry point,
// resolved by name after the host has loaded the library from its "data" folder ("app.dll" on
// Windows, "app.so" elsewhere: ZANTO_APP_LIBRARY_NAME, set by the build from the real file name).

#include "core/zanto_host_channel.h"

class QWidget;

extern "C" {

// Builds the application inside hostView and returns at once; the host runs the event loop.
// The arguments (UTF-8, program path left out) and the channel stay valid until the host's event
// loop has ended. Returns 0 when the application was started.
using ZantoAppEntry = int (*)(QWidget *hostView, const ZantoHostChannel *channel, int argc,
                              const char *const *argv);
}

#define ZANTO_APP_ENTRY_SYMBOL "tillo_zanto_app_main"

// Marks the entry point as exported from the library (the library hides every other symbol).
#if defined(_WIN32)
#define ZANTO_APP_EXPORT __declspec(dllexport)
#else
#define ZANTO_APP_EXPORT __attribute__((visibility("default")))
#endif

#ifndef ZANTO_APP_LIBRARY_NAME
#if defined(_WIN32)
#define ZANTO_APP_LIBRARY_NAME "app.dll"
#else
#define ZANTO_APP_LIBRARY_NAME "app.so"
#endif
#endif
