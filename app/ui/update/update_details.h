#pragma once

#include "ui/kit/prompt_requests.h"

class UpdateGateController;

// The details of the update as they stand when the banner is tapped, asked through a Prompter: the
// banner text, the download progress, the error, and install or retry.
class UpdateDetails final
{
public:
    enum Action { Install = 1, Retry = 2 };

    [[nodiscard]] static ChoiceRequest request(const UpdateGateController &gate);
};
