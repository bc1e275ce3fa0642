#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The ticket preview that what follows a sale asks for before it prints, when previews are on.
// The screens hand in the overlay form, shown over themselves; a test answers with a fake.
class TicketPreviewPrompter
{
public:
    virtual ~TicketPreviewPrompter() = default;
    // True when the member chose to print the previewed ticket, false when they declined; none when
    // the question could not be asked (the screen it belongs to is gone).
    virtual QCoro::Task<std::optional<bool>> previewTicket(QString html) = 0;
};
