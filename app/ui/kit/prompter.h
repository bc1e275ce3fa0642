#pragma once

#include "ui/kit/prompt_requests.h"

#include <QCoro/QCoroTask>

#include <optional>

// Every question a screen asks the user goes through this, so a test answers it without any
// event loop or widget.
class Prompter
{
public:
    virtual ~Prompter() = default;
    // True only when the user confirmed.
    virtual QCoro::Task<bool> confirm(ConfirmRequest request) = 0;
    // Resumes once the notice was closed.
    virtual QCoro::Task<> inform(InfoRequest request) = 0;
    // The chosen index, or nothing.
    virtual QCoro::Task<std::optional<int>> pick(PickRequest request) = 0;
    // The value of the action taken, or nothing.
    virtual QCoro::Task<std::optional<int>> choose(ChoiceRequest request) = 0;
    // The key of the entry chosen in the caller's own dialog, or nothing.
    virtual QCoro::Task<std::optional<qint64>> chooseIn(DialogRequest request) = 0;
};
