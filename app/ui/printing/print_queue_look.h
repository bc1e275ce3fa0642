#pragma once

#include "printing/print_queue_labels.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QColor>
#include <QString>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QWidget;

// The status colour as stated: green for done, orange for waiting; error and primary come from
// the theme.
[[nodiscard]] QString printQueueToneColor(PrintQueueTone tone);
// The status colour as it reads on the page: the stated hue, darkened when it would not reach
// the contrast text needs.
[[nodiscard]] QColor printQueueReadableColor(PrintQueueTone tone);
[[nodiscard]] Theme::Tone printQueueThemeTone(PrintQueueTone tone);
[[nodiscard]] Icon printQueueIcon(const QString &type);

// A plain label in a status colour.
[[nodiscard]] QLabel *printQueueToneLabel(const QString &text, PrintQueueTone tone, QWidget *parent,
                                          const QString &name);
// The pending counter in the primary colour beside the failed one in the error colour, named
// `prefix` + "PendingCount" and "FailedCount", then a stretch.
[[nodiscard]] QHBoxLayout *printQueueCounters(QWidget *parent, const QString &prefix, QLabel **pending,
                                              QLabel **failed);
// An icon at the top of a notice or banner.
[[nodiscard]] QLabel *printQueueNoticeIcon(Icon icon, const QColor &colour, QWidget *parent);
// A list of rows with nothing around it, scrolled when it runs past its height; rows go before its
// final stretch.
[[nodiscard]] QWidget *printQueueScrollList(QScrollArea *&scroll, QWidget *parent, const QString &name);
