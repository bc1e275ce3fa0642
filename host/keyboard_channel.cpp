/*
 * Carries keyboard requests from the application, through a C function pointer, to the touch
 * keyboard backend. The application calls invoke with the context stored in _native, which is this
 * object; invoke forwards to handleMethodCall and turns an exception into an error code.
 */
#include "keyboard_channel.h"

#include "core/errors.h"
#include "touch_keyboard_backend.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcKeyboardChannel, "zanto.host.keyboard")

KeyboardChannel::KeyboardChannel(TouchKeyboardBackend &backend)
    : _backend(backend), _native{this, &KeyboardChannel::invoke}
{
}

int KeyboardChannel::handleMethodCall(std::string_view channel, std::string_view method)
{
    if (channel != ZANTO_KEYBOARD_CHANNEL)
        return ZANTO_CHANNEL_NOT_IMPLEMENTED;
    // Names are compared exactly, case included: "Show" ends as not implemented.
    if (method == "show") {
        _backend.showTouchKeyboard();
        return ZANTO_CHANNEL_OK;
    }
    if (method == "hide") {
        _backend.hideTouchKeyboard();
        return ZANTO_CHANNEL_OK;
    }
    return ZANTO_CHANNEL_NOT_IMPLEMENTED;
}

int KeyboardChannel::invoke(void *context, const char *channel, const char *method)
{
    // Checked first because building a string_view from a null pointer is undefined.
    if (!context || !channel || !method)
        return ZANTO_CHANNEL_NOT_IMPLEMENTED;
    // Nothing may unwind through the C boundary into the application.
    try {
        return static_cast<KeyboardChannel *>(context)->handleMethodCall(channel, method);
    } catch (...) {
        // The application reads the error code alone and goes on with its own keys.
        const QString cause = currentFailureText();
        qCWarning(lcKeyboardChannel).noquote()
            << QStringLiteral("the system keyboard did not answer \"%1\": %2").arg(QString::fromUtf8(method), cause);
        return ZANTO_CHANNEL_ERROR;
    }
}
