#pragma once

#include "core/json.h"
#include "data/local/table_rows.h"
#include "i18n/app_strings.h"

class QToolButton;
class QWidget;

// One job of the local list with the buttons the list wires.
struct PrintQueueLocalRow
{
    QWidget *row = nullptr;
    QToolButton *preview = nullptr;
    QToolButton *retry = nullptr;
    QToolButton *remove = nullptr;
};

// A job of the print outbox: type icon, title with the order reference, status badge, queued time,
// attempts and copy, its last error when it has one, and its three buttons. The row carries the
// job's status as its "status" property.
[[nodiscard]] PrintQueueLocalRow makePrintQueueLocalRow(const PrintOutboxData &job, const AppStrings &strings,
                                                        QWidget *parent);
// A job the back office holds: type icon, title with reference and printer, status badge, queued
// time when it reads, its error when it has one. No buttons.
[[nodiscard]] QWidget *makePrintQueueServerRow(const Json &job, int index, const AppStrings &strings,
                                               QWidget *parent);
