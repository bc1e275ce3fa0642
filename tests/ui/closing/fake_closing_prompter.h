/*
 * Lets a test drive closing code without any dialog on screen. The test fills the answer queues
 * first; each ask then stores its question and takes one answer from the front of its own queue,
 * so answers must be queued in the order the questions will come. The three asks that can be
 * cancelled share one helper, while previews keep a plain yes or no queue. Nothing here awaits, so
 * each answer is ready without a turn of the event loop.
 */
#pragma once

#include "ui/closing/closing_prompter.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

// Answers the closing and journal questions from scripted answers and records what was asked.
// Unscripted questions are cancelled; previews are refused.
class FakeClosingPrompter final : public ClosingPrompter
{
public:
    // An entry may itself be nullopt, which scripts a cancel in its turn: {nullopt, answer}
    // cancels the first ask and answers the second.
    std::deque<std::optional<CloseSessionAnswer>> sessionAnswers;
    std::deque<std::optional<CloseDayAnswer>> dayAnswers;
    // There are three outcomes, as a scripted false is a reply and stays distinct from a cancel.
    std::deque<std::optional<bool>> mergeAnswers;
    std::deque<bool> previewAnswers;

    std::vector<CloseSessionQuestion> sessionQuestions;
    std::vector<CloseDayQuestion> dayQuestions;
    std::vector<MergeSessionsQuestion> mergeQuestions;
    QStringList previews;
    QStringList notices;
    // Runs while a closing dialog is "open", before it answers.
    std::function<void()> whileAsking;

    QCoro::Task<std::optional<CloseSessionAnswer>> askCloseSession(CloseSessionQuestion question) override
    {
        sessionQuestions.push_back(question);
        // Called after the question is stored and before an answer is taken, so the hook can
        // inspect the question or even queue the answer this same call returns. Merge questions
        // and previews do not run it.
        if (whileAsking)
            whileAsking();
        co_return next(sessionAnswers);
    }
    QCoro::Task<std::optional<CloseDayAnswer>> askCloseDay(CloseDayQuestion question) override
    {
        dayQuestions.push_back(question);
        if (whileAsking)
            whileAsking();
        co_return next(dayAnswers);
    }
    QCoro::Task<std::optional<bool>> askMergeSessions(MergeSessionsQuestion question) override
    {
        mergeQuestions.push_back(question);
        co_return next(mergeAnswers);
    }
    QCoro::Task<bool> previewTicket(QString html) override
    {
        previews << html;
        bool answer = false;
        if (!previewAnswers.empty()) {
            answer = previewAnswers.front();
            previewAnswers.pop_front();
        }
        co_return answer;
    }
    void notice(const QString &message) override { notices << message; }

private:
    template<typename T>
    static std::optional<T> next(std::deque<std::optional<T>> &answers)
    {
        if (answers.empty())
            return std::nullopt;
        // Copied out before the pop, which destroys the element in the queue.
        std::optional<T> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
