#pragma once

#include "core/json.h"

#include <QString>

#include <QCoro/QCoroTask>

// The method channel to native printer code (Bluetooth printing and discovery). No host of ours
// serves it, so the default channel fails every call the way a missing native handler does.
class PrinterChannel
{
public:
    static constexpr auto kName = "lunet.kordo.tillozanto/printer";

    virtual ~PrinterChannel() = default;
    // The reply of the method, or an exception for an error reply or a missing handler.
    virtual QCoro::Task<Json> invokeMethod(QString method, Json arguments) = 0;

    // The process-wide channel: without a native side, every call fails.
    static PrinterChannel &unavailable();
};
