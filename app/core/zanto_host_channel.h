#pragma once

// The method channel the host program serves the application across its C boundary (the entry
// point hands one over). Plain C, so that the host and the library agree whatever built them.

extern "C" {

// invokeMethod answers ZANTO_CHANNEL_OK with an empty reply, ZANTO_CHANNEL_NOT_IMPLEMENTED for an
// unknown channel or method, ZANTO_CHANNEL_ERROR for any other failure.
struct ZantoHostChannel {
    void *context;
    int (*invokeMethod)(void *context, const char *channel, const char *method);
};

enum { ZANTO_CHANNEL_OK = 0, ZANTO_CHANNEL_NOT_IMPLEMENTED = 1, ZANTO_CHANNEL_ERROR = 2 };
}

// The one channel the host serves; its methods "show" and "hide" take no arguments.
#define ZANTO_KEYBOARD_CHANNEL "lunet.kordo.tillozanto/keyboard"
