#pragma once

#include "core/json.h"
#include "data/local/table_rows.h"
#include "data/local/watch_handle.h"

#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

// What the print queue dialog asks of the printing service: the live rows of the print outbox,
// and every change it makes to them.
class PrintQueueActions
{
public:
    virtual ~PrintQueueActions() = default;

    // The newest 200 rows, newest first, delivered again whenever the outbox changes, until the
    // handle is dropped.
    [[nodiscard]] virtual WatchHandle watchQueue(std::function<void(const std::vector<PrintOutboxData> &)> listener,
                                                 std::function<void(const QString &)> onError = {}) = 0;

    // The stored pause flag of the queue, and its new value.
    virtual QCoro::Task<bool> printPaused() = 0;
    virtual QCoro::Task<void> setPrintPaused(bool paused) = 0;
    // Prints one row now, whatever its status (except one being printed); true when it printed.
    virtual QCoro::Task<bool> retryJob(qint64 id) = 0;
    // A forced flush: failed rows are tried again too. The number of rows printed.
    virtual QCoro::Task<int> retryAll() = 0;
    virtual QCoro::Task<void> deleteJob(qint64 id) = 0;
    virtual QCoro::Task<void> clearQueue() = 0;
    // The receipt printer map the terminal prints to.
    virtual QCoro::Task<Json> effectivePrinter() = 0;
};
