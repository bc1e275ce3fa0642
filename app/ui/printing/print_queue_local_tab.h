#pragma once

#include "data/local/table_rows.h"

#include <QHash>
#include <QWidget>

class PrintQueueController;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

// The terminal's own outbox: the two counters and the pause chip, the pause banner, and the live
// list of jobs with their buttons. Rows are kept by job id and made again only when their job
// changed.
class PrintQueueLocalTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintQueueLocalTab)

public:
    PrintQueueLocalTab(PrintQueueController &controller, QWidget *parent);
    ~PrintQueueLocalTab() override;

private:
    struct Row
    {
        PrintOutboxData job;
        QWidget *row = nullptr;
        QWidget *divider = nullptr;
        QToolButton *preview = nullptr;
        QToolButton *retry = nullptr;
        QToolButton *remove = nullptr;
    };

    void _renderHeader();
    void _renderJobs();
    void _applyEnabled();
    Row _makeRow(const PrintOutboxData &job);

    PrintQueueController &_controller;
    QLabel *_pendingCount = nullptr;
    QLabel *_failedCount = nullptr;
    QPushButton *_pauseChip = nullptr;
    QFrame *_pausedBanner = nullptr;
    QLabel *_empty = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_list = nullptr;
    QHash<qint64, Row> _rows;
};
