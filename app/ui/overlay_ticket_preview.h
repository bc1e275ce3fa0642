#pragma once

#include "i18n/app_strings.h"
#include "till/ticket_preview_prompter.h"

#include <QPointer>
#include <QWidget>

class Page;

// Asks the ticket preview with the preview dialog over the window of the screen that hands it in.
// Once that screen is gone it asks nothing and answers none.
class OverlayTicketPreview final : public TicketPreviewPrompter
{
public:
    // Asks over anchor for as long as it exists.
    [[nodiscard]] static OverlayTicketPreview over(QWidget *anchor, AppStrings strings);
    // Asks over page only while it is on a navigator's stack.
    [[nodiscard]] static OverlayTicketPreview overOpenPage(Page *page, AppStrings strings);

    QCoro::Task<std::optional<bool>> previewTicket(QString html) override;

private:
    OverlayTicketPreview(QWidget *anchor, bool whileOnStack, AppStrings strings);

    QPointer<QWidget> _anchor;
    bool _whileOnStack = false;
    AppStrings _strings;
};
