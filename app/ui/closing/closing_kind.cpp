/*
 * Fills the two ClosingKind tables, session and day, with functions of matching signatures, so
 * that ClosingFlows can run either closing through the same pointers. The flow reads the switch
 * default and the totals, asks, reads the sold items if a report made here needs them, builds that
 * report and queues the operation. Arguments that a kind has no use for are left unnamed and
 * ignored. Figures, texts and defaults are passed by value, so each coroutine frame owns what it
 * uses while it waits.
 */
#include "closing_kind.h"

#include "closing_prompter.h"

#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "i18n/app_strings.h"
#include "printing/print_service.h"
#include "printing/report_payloads.h"
#include "ui/kit/money_text.h"

using namespace Qt::StringLiterals;

// These three labels are fixed French and do not come from AppStrings, so they stay the same
// whatever strings a dialog is given.
const QString ClosingKind::countedCashLabel = u"Espèces comptées en caisse"_s;
const QString ClosingKind::closeNoteLabel = u"Note de clôture (facultatif)"_s;
const QString ClosingKind::dayReportLabel = u"Imprimer le rapport de journée"_s;

namespace {

// The texts both dialogs show: figures, sold-items switch, buttons.
void fillQuestion(CloseQuestion &question, const AppStrings &strings, const QString &title, const QString &message,
                  const ClosingDefaults &defaults)
{
    // Writes only the fields of the CloseQuestion base; the two ask functions add the labels and
    // amounts of their own dialog.
    question.title = title;
    question.message = message;
    question.countLine = QString::number(defaults.totals.count) + u' ' + strings.talons();
    question.totalLine = strings.sessionTotal() + u" : "_s + moneyText(defaults.totals.totalCents, defaults.currency);
    question.itemsLabel = strings.printSoldProducts();
    question.showItems = defaults.showItems;
    question.cancelText = strings.cancel();
    // The title names the action, so it serves as the confirm button's text as well.
    question.confirmText = title;
}

// An empty sessionId is passed on as it is; ClosingFigures decides what it means.
QCoro::Task<CloseTotals> sessionTotals(ClosingFigures figures, std::optional<qint64> sessionId)
{
    co_return co_await figures.currentSessionTotals(sessionId);
}

QCoro::Task<SoldItems> sessionItems(ClosingFigures figures, std::optional<qint64> sessionId)
{
    co_return co_await figures.currentSessionItems(sessionId);
}

// Keeps the signature of reportDefault without touching the settings. The value ends up in
// ClosingDefaults::printReport, which askCloseSession does not read.
QCoro::Task<bool> noReportSwitch(SettingsRepository &)
{
    co_return true;
}

QCoro::Task<std::optional<ClosingChoice>> askCloseSession(ClosingPrompter &prompter, AppStrings strings,
                                                          ClosingDefaults defaults)
{
    CloseSessionQuestion question;
    fillQuestion(question, strings, strings.closeSession(), strings.confirmCloseSession(), defaults);
    question.cashLabel = ClosingKind::countedCashLabel;
    // The hint is the cash part of the totals and not their sum, since it goes with the field for
    // the counted cash.
    question.cashHint = moneyText(defaults.totals.cashCents, defaults.currency);
    question.noteLabel = ClosingKind::closeNoteLabel;
    const std::optional<CloseSessionAnswer> answer = co_await prompter.askCloseSession(question);
    if (!answer)
        co_return std::nullopt;
    const QString note = answer->note.trimmed();
    // A note of spaces only becomes none, while " ok " is kept as "ok". The leading true stands in
    // for the report switch this dialog lacks.
    co_return ClosingChoice{true, answer->showItems, ClosingFigures::parseCountedCash(answer->countedCash),
                            note.isEmpty() ? std::nullopt : std::optional<QString>(note)};
}

// Uses the printReport argument and not choice.printReport: the flow passes false when it prints
// the report itself, while the choice still says true, and going by the choice would ask for a
// second report.
QCoro::Task<bool> queueSessionClosed(OrdersRepository &orders, qint64 memberId, bool printReport, ClosingChoice choice)
{
    co_return co_await orders.closeShift(printReport, memberId, choice.countedCash, choice.closeNote);
}

QCoro::Task<CloseTotals> dayTotals(ClosingFigures figures, std::optional<qint64>)
{
    co_return co_await figures.currentDayTotals();
}

QCoro::Task<SoldItems> dayItems(ClosingFigures figures, std::optional<qint64>)
{
    co_return co_await figures.currentDayItems();
}

// The day's report switch opens as the receipt printing setting stands. What the member then picks
// is not written back to that setting.
QCoro::Task<bool> dayReportSwitch(SettingsRepository &settings)
{
    co_return co_await settings.receiptPrintingEnabled();
}

QCoro::Task<std::optional<ClosingChoice>> askCloseDay(ClosingPrompter &prompter, AppStrings strings,
                                                      ClosingDefaults defaults)
{
    CloseDayQuestion question;
    fillQuestion(question, strings, strings.closeDay(), strings.confirmCloseDay(), defaults);
    // Refers into defaults, which the coroutine frame owns.
    const CloseTotals &totals = defaults.totals;
    question.splitLine = strings.paymentCash() + u" : "_s + moneyText(totals.cashCents, defaults.currency) + u" · "_s
                         + strings.paymentCard() + u" : "_s + moneyText(totals.cardCents, defaults.currency)
                         + u" · "_s + strings.filterUnpaid() + u" : "_s
                         + moneyText(totals.unpaidCents, defaults.currency);
    question.reportLabel = ClosingKind::dayReportLabel;
    question.printReport = defaults.printReport;
    const std::optional<CloseDayAnswer> answer = co_await prompter.askCloseDay(question);
    if (!answer)
        co_return std::nullopt;
    co_return ClosingChoice{answer->printReport, answer->showItems, std::nullopt, std::nullopt};
}

// Ignores the member and the choice: a day's choice carries no cash and no note, and its report
// switch has already gone into printReport.
QCoro::Task<bool> queueDayClosed(OrdersRepository &orders, qint64, bool printReport, ClosingChoice)
{
    co_return co_await orders.closeDay(printReport);
}

} // namespace

// constinit makes the compiler refuse a table that would need start-up code, so the pointers are
// set before any dynamic initialization runs. The initializers must keep the order in which
// ClosingKind declares its members.
constinit const ClosingKind ClosingKind::session = {
    .totals = sessionTotals,
    .items = sessionItems,
    .reportDefault = noReportSwitch,
    .ask = askCloseSession,
    .report = ReportPayloads::closedSession,
    .print = &PrintService::printSessionReport,
    .queue = queueSessionClosed,
};

// Every pointer has to be set, since the flow calls them without testing for null.
constinit const ClosingKind ClosingKind::day = {
    .totals = dayTotals,
    .items = dayItems,
    .reportDefault = dayReportSwitch,
    .ask = askCloseDay,
    .report = ReportPayloads::closedDay,
    .print = &PrintService::printDayReport,
    .queue = queueDayClosed,
};
