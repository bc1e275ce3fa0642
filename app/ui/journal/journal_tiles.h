#pragma once

#include "journal_list_model.h"

#include "ui/kit/tap_frame.h"

#include <QFrame>

#include <optional>

class IconView;
class PlainLabel;
class CheckBox;
class QCheckBox;
class QLabel;
class QToolButton;

// One session of the journal: its tick box (when the member may select), the badge with its
// number, reference and waiter, opening and closing times, count of orders, total, and the print
// and close buttons the member is offered. A tap anywhere else (or its accessible press) opens it.
// The list shows it again for another session, or for the same one changed, by bind(): its
// widgets are kept, only texts, states and presence change, and the names that carry the session's
// id follow it.
class JournalSessionTile final : public TapFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JournalSessionTile)

public:
    explicit JournalSessionTile(QWidget *parent = nullptr);

    void bind(const JournalSessionRow &row);
    // Shows no session any more: drops the names that carry its id.
    void unbind();

    [[nodiscard]] const JournalSessionRow &row() const { return _row; }
    // Each is null while the line does not offer it.
    [[nodiscard]] QCheckBox *selectBox() const;
    [[nodiscard]] QToolButton *printButton() const;
    [[nodiscard]] QToolButton *closeButton() const;

Q_SIGNALS:
    void openRequested(const SessionJournalEntry &entry);
    void toggleRequested(qint64 sessionId);
    void printRequested(const SessionJournalEntry &entry);
    void closeRequested(const SessionJournalEntry &entry);

private:
    JournalSessionRow _row;
    CheckBox *_select = nullptr;
    QLabel *_badge = nullptr;
    PlainLabel *_heading = nullptr;
    PlainLabel *_times = nullptr;
    PlainLabel *_count = nullptr;
    PlainLabel *_total = nullptr;
    QToolButton *_print = nullptr;
    QToolButton *_close = nullptr;
};

// One business day of the journal: the calendar badge (filled while the day is open), its date,
// state and count of orders, total, the print button and, when offered, the close button. A tap
// on it does nothing. Shown again for another day by bind(), as a session's line is.
class JournalDayTile final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JournalDayTile)

public:
    explicit JournalDayTile(QWidget *parent = nullptr);

    void bind(const JournalDayRow &row);
    void unbind();

    [[nodiscard]] const JournalDayRow &row() const { return _row; }
    [[nodiscard]] QToolButton *printButton() const;
    // Null while the day does not offer it.
    [[nodiscard]] QToolButton *closeButton() const;

Q_SIGNALS:
    void printRequested(const DayJournalEntry &entry);
    void closeRequested(const DayJournalEntry &entry);

private:
    JournalDayRow _row;
    std::optional<bool> _shownOpen;
    QLabel *_badge = nullptr;
    IconView *_calendar = nullptr;
    PlainLabel *_date = nullptr;
    PlainLabel *_state = nullptr;
    PlainLabel *_total = nullptr;
    QToolButton *_print = nullptr;
    QToolButton *_close = nullptr;
};
