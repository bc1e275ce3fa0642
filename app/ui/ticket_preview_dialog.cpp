#include "ticket_preview_dialog.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TicketPreviewView::TicketPreviewView(QWidget *parent) : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

QVariant TicketPreviewView::loadResource(int /*type*/, const QUrl &name)
{
    _requested.append(name);
    return {};
}

TicketPreviewDialog::TicketPreviewDialog(QWidget *anchor, const QString &preview,
                                         const AppStrings &strings)
    : OverlayDialog(anchor)
{
    setTitle(strings.ticketPreview());
    setPanelMaximumWidth(520);
    _view = new TicketPreviewView(panel());
    _view->setObjectName(QStringLiteral("ticketPreviewView"));
    _view->setMinimumSize(360, 420);
    // setHtml, not setSource: a source would make the view resolve relative addresses.
    _view->setHtml(preview);
    contentLayout()->addWidget(_view, 1);
    addButton(strings.cancel(), Buttons::Variant::Text, Rejected,
              QStringLiteral("ticketPreviewCancel"));
    addButton(strings.printNow(), Buttons::Variant::Filled, Accepted,
              QStringLiteral("ticketPreviewPrint"));
}

QCoro::Task<bool> showTicketPreviewDialog(QWidget *context, QString preview, AppStrings strings)
{
    if (!context)
        co_return false;
    auto overlayTask = showOverlay(new TicketPreviewDialog(context, preview, strings));
    const int result = co_await std::move(overlayTask);
    co_return result == OverlayDialog::Accepted;
}
