#pragma once

#include "ui/kit/prompter.h"

#include <QPointer>
#include <QWidget>

// Asks with overlay dialogs over the window holding the anchor. Once the anchor is gone every
// question gets the negative answer at once.
class OverlayPrompter final : public Prompter
{
public:
    explicit OverlayPrompter(QWidget *anchor);

    QCoro::Task<bool> confirm(ConfirmRequest request) override;
    QCoro::Task<> inform(InfoRequest request) override;
    QCoro::Task<std::optional<int>> pick(PickRequest request) override;
    QCoro::Task<std::optional<int>> choose(ChoiceRequest request) override;
    QCoro::Task<std::optional<qint64>> chooseIn(DialogRequest request) override;

private:
    QPointer<QWidget> _anchor;
};
