/*
 * Supplies the default printer channel, one shared object whose calls fail with an error naming
 * the method and the channel.
 */
#include "printing/printer_channel.h"

#include "core/errors.h"

namespace {
class UnavailablePrinterChannel final : public PrinterChannel
{
public:
    QCoro::Task<Json> invokeMethod(QString method, Json) override
    {
        throw ZantoError(QStringLiteral("No implementation found for method ") + method
                         + QStringLiteral(" on channel ") + QLatin1String(kName));
        // The co_return makes this a coroutine, so the exception surfaces when the task is
        // awaited, not at the call.
        co_return Json();
    }
};
} // namespace

PrinterChannel &PrinterChannel::unavailable()
{
    static UnavailablePrinterChannel channel;
    return channel;
}
