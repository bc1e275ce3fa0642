/*
 * Shows the ticket preview over a widget, provided that widget is still present when the preview
 * is asked for. The two factories differ only in that test: existence, or being an open page.
 */
#include "ui/overlay_ticket_preview.h"

#include "ui/kit/page.h"
#include "ui/ticket_preview_dialog.h"

OverlayTicketPreview::OverlayTicketPreview(QWidget *anchor, bool whileOnStack, AppStrings strings)
    : _anchor(anchor), _whileOnStack(whileOnStack), _strings(std::move(strings))
{
}

OverlayTicketPreview OverlayTicketPreview::over(QWidget *anchor, AppStrings strings)
{
    return OverlayTicketPreview(anchor, false, std::move(strings));
}

OverlayTicketPreview OverlayTicketPreview::overOpenPage(Page *page, AppStrings strings)
{
    return OverlayTicketPreview(page, true, std::move(strings));
}

QCoro::Task<std::optional<bool>> OverlayTicketPreview::previewTicket(QString html)
{
    // A destroyed page leaves _anchor null, and the cast then passes a null page on.
    const bool present = _whileOnStack ? isOpen(QPointer<Page>(qobject_cast<Page *>(_anchor.data()))) : bool(_anchor);
    if (!present)
        co_return std::nullopt;
    co_return co_await showTicketPreviewDialog(_anchor.data(), std::move(html), _strings);
}
