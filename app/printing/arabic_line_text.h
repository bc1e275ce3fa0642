#pragma once

#include <QString>

// What the text of one row of an Arabic ticket becomes before it is laid out.

// Line breaks as the text engine knows them (the Unicode line separator).
[[nodiscard]] QString layoutText(QString text);
// Left-to-right data (numbers, references, Latin words) set apart in isolates, with the neutral
// characters at the line's ends going with the text beside them.
[[nodiscard]] QString isolateLeftToRightRuns(const QString &text);
// At most what one row can hold, cut with an ellipsis.
[[nodiscard]] QString boundedRowText(const QString &text);
// A break opportunity every so many characters of a text without one, so laying it out stays linear.
[[nodiscard]] QString withBreakOpportunities(const QString &text);
