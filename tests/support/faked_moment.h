#pragma once

#include <QString>

class QTimeZone;

// A run at a faked moment (the "clock" label's runs, scripts/clock_sweep.py) names the local time
// its clock starts at (ZANTO_FAKED_LOCAL_TIME, "yyyy-MM-dd HH:mm:ss" in the run's zone). The
// moment is an instant: a program started later under the same start (a test's own copy of
// itself, run as a child) reads a later one, whatever its clock face says across a skipped
// midnight or a repeated hour. What the clock reads must be that instant or a little after it;
// a preload that did not take leaves the real time, far from every moment.

// The longest a program of a run may start after its moment: ctest stops a test program after
// its 600 s, so a child starts well within this; a clock left at the real time is further away.
inline constexpr qint64 kFakedMomentLatestStartSecs = 30 * 60;

// Why a clock that reads `now` (seconds since the epoch) does not read the faked `moment` in
// `zone`; empty when it does. A face that the zone repeats stands for both of its instants.
[[nodiscard]] QString fakedMomentMismatch(const QString &moment, const QTimeZone &zone, qint64 now);
