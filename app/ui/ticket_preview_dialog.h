#pragma once

#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"

#include <QList>
#include <QTextBrowser>
#include <QUrl>

#include <QCoro/QCoroTask>

class QPushButton;

// Shows an HTML document and nothing it points to: links are not followed and no resource (image,
// style sheet, anything addressed by a URL) is ever loaded. Every request is remembered so a test
// can see that none was made for a remote address.
class TicketPreviewView final : public QTextBrowser
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TicketPreviewView)

public:
    // About the width of an 80 mm till roll on screen.
    static constexpr int paperWidth = 420;
    static constexpr int cellPadding = 4;

    explicit TicketPreviewView(QWidget *parent = nullptr);
    // Shows a ticket's HTML with its tables across the whole paper and a gap between cells.
    void showTicket(const QString &html);
    [[nodiscard]] QSize sizeHint() const override;

    QVariant loadResource(int type, const QUrl &name) override;
    [[nodiscard]] const QList<QUrl> &requestedResources() const { return _requested; }

private:
    QList<QUrl> _requested;
};

// The ticket as it will be printed, with a print and a cancel button. Accepted means print.
class TicketPreviewDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TicketPreviewDialog)

public:
    TicketPreviewDialog(QWidget *anchor, const QString &preview, const AppStrings &strings);

    [[nodiscard]] TicketPreviewView *view() const { return _view; }

private:
    TicketPreviewView *_view = nullptr;
};

// Opens the preview over context's window. True only when the user chose to print; cancel, a tap
// outside, the back key or a missing context answer false.
QCoro::Task<bool> showTicketPreviewDialog(QWidget *context, QString preview, AppStrings strings);
