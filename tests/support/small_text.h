#pragma once

#include <QStringList>

class QWidget;

// The visible labels, buttons, fields and drop-downs under root whose text is drawn smaller than
// minimumPx pixels (a till is read at arm's length), each named by its object name (or class),
// its text and its size. Call it from a screenshot's settle step, once the screen is laid out.
[[nodiscard]] QStringList smallTexts(QWidget *root, int minimumPx = 14);

struct ScreenshotOptions;

// options whose settle step also collects smallTexts of the shown window into found (after the
// screen's own settle step).
[[nodiscard]] ScreenshotOptions checkingTextSize(ScreenshotOptions options, QStringList &found);
