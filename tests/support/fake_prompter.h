/*
 * Each override appends its request to the vector of its kind, then finishes without suspending,
 * with the front answer of its own deque, taken by next(). A test fills the deques before the
 * screen asks. The kinds do not share a queue, so the order between, say, a confirm and a pick is
 * not checked here.
 */
#pragma once

#include "ui/kit/prompter.h"

#include <deque>
#include <optional>
#include <vector>

// Answers a screen's questions from scripted answers and records what was asked. Unscripted
// questions get the negative answer (not confirmed, nothing picked or chosen).
class FakePrompter final : public Prompter
{
public:
    std::deque<bool> confirmAnswers;
    std::deque<std::optional<int>> pickAnswers;
    std::deque<std::optional<int>> choiceAnswers;
    std::deque<std::optional<qint64>> dialogAnswers;

    std::vector<ConfirmRequest> confirms;
    std::vector<InfoRequest> notices;
    std::vector<PickRequest> picks;
    std::vector<ChoiceRequest> choices;
    std::vector<DialogRequest> dialogs;

    QCoro::Task<bool> confirm(ConfirmRequest request) override
    {
        confirms.push_back(request);
        co_return next(confirmAnswers).value_or(false);
    }

    QCoro::Task<> inform(InfoRequest request) override
    {
        notices.push_back(request);
        co_return;
    }

    QCoro::Task<std::optional<int>> pick(PickRequest request) override
    {
        picks.push_back(request);
        // T is itself an optional here: the outer one is empty when the queue is, the inner one
        // when the script says nullopt. Both end as nullopt.
        co_return next(pickAnswers).value_or(std::nullopt);
    }

    QCoro::Task<std::optional<int>> choose(ChoiceRequest request) override
    {
        choices.push_back(request);
        co_return next(choiceAnswers).value_or(std::nullopt);
    }

    QCoro::Task<std::optional<qint64>> chooseIn(DialogRequest request) override
    {
        dialogs.push_back(request);
        co_return next(dialogAnswers).value_or(std::nullopt);
    }

private:
    template<typename T>
    static std::optional<T> next(std::deque<T> &answers)
    {
        if (answers.empty())
            return std::nullopt;
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
