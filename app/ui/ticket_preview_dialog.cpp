#include "ui/ticket_preview_dialog.h"

#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

TicketPreviewView::TicketPreviewView(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("ticketPreviewView"));
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A sheet of paper, not an input: no focus frame, no caret.
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(paperWidth);
    setMinimumHeight(160);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KineticScroll::enable(this);
}

QSize TicketPreviewView::sizeHint() const
{
    // The whole ticket when the screen has the room; the dialog shrinks it, and it scrolls, when
    // not.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    const QMargins margins = contentsMargins() + viewportMargins();
    copy->setTextWidth(paperWidth - margins.left() - margins.right());
    const int height = int(std::ceil(copy->size().height())) + margins.top() + margins.bottom();
    return {paperWidth, height};
}

void TicketPreviewView::showTicket(const QString &html)
{
    setHtml(html);
    // Qt's rich text ignores a table's CSS width and pads no cell: the lines' table would shrink
    // to its text and run a dish's name into its price ("pruneaux190"). The paper's whole width
    // and a padding give the price its own column at the right edge.
    QTextFrame *root = document()->rootFrame();
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        auto *table = qobject_cast<QTextTable *>(it.currentFrame());
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setCellPadding(cellPadding);
        table->setFormat(format);
    }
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
    setTitleIcon(Icon::Receipt);
    setPanelMaximumWidth(560);
    // The ticket lies on a tinted desk, so it reads as a printed sheet.
    auto *desk = new QFrame(panel());
    desk->setObjectName(QStringLiteral("ticketPreviewDesk"));
    auto *deskLayout = new QVBoxLayout(desk);
    deskLayout->setContentsMargins(16, 16, 16, 16);
    _view = new TicketPreviewView(desk);
    // setHtml, not setSource: a source would make the view resolve relative addresses.
    _view->showTicket(preview);
    deskLayout->addWidget(_view, 1, Qt::AlignHCenter);
    contentLayout()->addWidget(desk, 1);
    addButton(strings.cancel(), Buttons::Variant::Text, Rejected,
              QStringLiteral("ticketPreviewCancel"));
    addButton(strings.printNow(), Buttons::Variant::Filled, Accepted,
              QStringLiteral("ticketPreviewPrint"));
}

QCoro::Task<bool> showTicketPreviewDialog(QWidget *context, QString preview, AppStrings strings)
{
    if (!context)
        co_return false;
    const int result = co_await showOverlay(new TicketPreviewDialog(context, preview, strings));
    co_return result == OverlayDialog::Accepted;
}
