#pragma once

#include <QCoro/QCoroTask>

#include <QString>

#include <optional>

// What both closing dialogs show: the figures, the sold-items switch and the two buttons. Every
// text is ready to show.
struct CloseQuestion
{
    QString title;
    QString message;
    QString countLine;     // "3 Talons"
    QString totalLine;     // "Total de la session : 12,50 MAD"
    QString itemsLabel;
    bool showItems = true;
    QString cancelText;
    QString confirmText;
};

// The closing dialog of the member's own session.
struct CloseSessionQuestion : CloseQuestion
{
    QString cashLabel;
    QString cashHint;      // the cash the terminal expects
    QString noteLabel;
};

struct CloseSessionAnswer
{
    QString countedCash;
    QString note;
    bool showItems = true;
};

// The closing dialog of the business day.
struct CloseDayQuestion : CloseQuestion
{
    QString splitLine;     // cash · card · unpaid
    QString reportLabel;
    bool printReport = true;
};

struct CloseDayAnswer
{
    bool printReport = true;
    bool showItems = true;
};

// The merge dialog of the journal: the answer is the "keep the new session open" switch.
struct MergeSessionsQuestion
{
    QString title;
    QString hint;
    QString countLine;
    QString keepOpenLabel;
    QString cancelText;
    QString confirmText;
};

// The questions and notices of the closing and journal flows, so a test answers them without
// widgets. The overlay form shows them over a screen.
class ClosingPrompter
{
public:
    virtual ~ClosingPrompter() = default;
    // None when cancelled or dismissed.
    virtual QCoro::Task<std::optional<CloseSessionAnswer>> askCloseSession(CloseSessionQuestion question) = 0;
    virtual QCoro::Task<std::optional<CloseDayAnswer>> askCloseDay(CloseDayQuestion question) = 0;
    virtual QCoro::Task<std::optional<bool>> askMergeSessions(MergeSessionsQuestion question) = 0;
    // True only when the member chose to print the previewed ticket.
    virtual QCoro::Task<bool> previewTicket(QString html) = 0;
    // A short notice at the bottom of the window.
    virtual void notice(const QString &message) = 0;
};
