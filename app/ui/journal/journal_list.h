#pragma once

#include "journal_list_model.h"

#include "ui/kit/widget_list_view.h"

#include <QPointer>
#include <QWidget>

class JournalDayTile;
class JournalSessionTile;
class PlainLabel;
class QStackedLayout;

// The journal's list: the section titles, session and day lines and rules of JournalListModel in
// a WidgetListView, the empty message when there is nothing to show, and a busy ring while the
// journal loads. A line whose control had the focus when the load began has it back afterwards.
class JournalList final : public QWidget, private WidgetListDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JournalList)

public:
    explicit JournalList(QWidget *parent = nullptr);
    ~JournalList() override;

    // Draws the list from these inputs, by difference with what it shows; emptyText when it has no
    // line at all.
    void showRows(const JournalListInputs &inputs, const QString &emptyText);
    void showLoading();

    [[nodiscard]] bool isLoading() const;
    [[nodiscard]] const JournalListModel &model() const { return _model; }
    [[nodiscard]] WidgetListView *view() const { return _view; }
    // Scrolls the line into view and answers it; null when it is not listed.
    JournalSessionTile *sessionTile(qint64 sessionId);
    JournalDayTile *dayTile(qint64 dayId);
    // The line when it is built now, without scrolling.
    [[nodiscard]] JournalSessionTile *builtSessionTile(qint64 sessionId) const;

Q_SIGNALS:
    void openRequested(const SessionJournalEntry &entry);
    void toggleRequested(qint64 sessionId);
    void printRequested(const SessionJournalEntry &entry);
    void closeRequested(const SessionJournalEntry &entry);
    void printDayRequested(const DayJournalEntry &entry);
    void closeDayRequested(const DayJournalEntry &entry);

private:
    QWidget *create(int kind, QWidget *parent) override;
    void bind(QWidget *widget, const QModelIndex &index) override;
    void unbind(QWidget *widget) override;

    JournalListModel _model;
    QStackedLayout *_stack = nullptr;
    WidgetListView *_view = nullptr;
    QWidget *_emptyPage = nullptr;
    PlainLabel *_empty = nullptr;
    QWidget *_loading = nullptr;
    // The control that had the focus in the list when a load hid it, and its line.
    QString _focusKey;
    QPointer<QWidget> _focusWidget;
};
