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

    std::vector<ConfirmRequest> confirms;
    std::vector<InfoRequest> notices;
    std::vector<PickRequest> picks;
    std::vector<ChoiceRequest> choices;

    QCoro::Task<bool> confirm(ConfirmRequest request) override
    {
        confirms.push_back(request);
        bool answer = false;
        if (!confirmAnswers.empty()) {
            answer = confirmAnswers.front();
            confirmAnswers.pop_front();
        }
        co_return answer;
    }

    QCoro::Task<> inform(InfoRequest request) override
    {
        notices.push_back(request);
        co_return;
    }

    QCoro::Task<std::optional<int>> pick(PickRequest request) override
    {
        picks.push_back(request);
        co_return next(pickAnswers);
    }

    QCoro::Task<std::optional<int>> choose(ChoiceRequest request) override
    {
        choices.push_back(request);
        co_return next(choiceAnswers);
    }

private:
    static std::optional<int> next(std::deque<std::optional<int>> &answers)
    {
        if (answers.empty())
            return std::nullopt;
        const std::optional<int> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
