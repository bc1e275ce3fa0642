#pragma once

#include "core/json.h"

#include <QWidget>

#include <vector>

class PrintQueueController;
class QLabel;
class QScrollArea;
class QToolButton;

// The jobs the back office holds for this terminal, fetched when the dialog opens and on its
// refresh button: its hint, its counters, then the list, a progress ring or a message.
class PrintQueueServerTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintQueueServerTab)

public:
    PrintQueueServerTab(PrintQueueController &controller, QWidget *parent);
    ~PrintQueueServerTab() override;

private:
    void _render();

    PrintQueueController &_controller;
    QToolButton *_refresh = nullptr;
    QWidget *_counters = nullptr;
    QLabel *_pendingCount = nullptr;
    QLabel *_failedCount = nullptr;
    QWidget *_progress = nullptr;
    QLabel *_message = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_list = nullptr;
    std::vector<Json> _shown;
};
