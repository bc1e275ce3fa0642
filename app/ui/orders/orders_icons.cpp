/*
 * Maps each kind of picture on the orders screen to one of Qt's standard pixmaps and has a widget
 * style draw it, so the result follows the style in use.
 */
#include "orders_icons.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

QIcon ordersIcon(OrdersIcon icon, const QWidget *context)
{
    // A widget can carry a style of its own, so the context's style is asked first. A null context
    // falls back to the application's style.
    QStyle *style = context ? context->style() : QApplication::style();
    // The switch has no default, so an enumerator without a case keeps this base value, which
    // stands for no particular picture; a new OrdersIcon needs a case of its own.
    QStyle::StandardPixmap pixmap = QStyle::SP_CustomBase;
    switch (icon) {
    case OrdersIcon::Sync: pixmap = QStyle::SP_BrowserReload; break;
    // Tables and Table share a picture, as do Settle and Paid, and Lock and Offline. Search and
    // Receipt also come out alike, through separate cases, so changing one leaves the other as it
    // is.
    case OrdersIcon::Tables:
    case OrdersIcon::Table: pixmap = QStyle::SP_FileDialogDetailedView; break;
    case OrdersIcon::Language: pixmap = QStyle::SP_FileDialogInfoView; break;
    case OrdersIcon::Logout: pixmap = QStyle::SP_DialogCloseButton; break;
    case OrdersIcon::Menu: pixmap = QStyle::SP_ToolBarVerticalExtensionButton; break;
    case OrdersIcon::Print: pixmap = QStyle::SP_DialogSaveButton; break;
    case OrdersIcon::Filters: pixmap = QStyle::SP_FileDialogListView; break;
    case OrdersIcon::Search: pixmap = QStyle::SP_FileDialogContentsView; break;
    case OrdersIcon::Clear: pixmap = QStyle::SP_LineEditClearButton; break;
    case OrdersIcon::Split: pixmap = QStyle::SP_ArrowForward; break;
    case OrdersIcon::Settle:
    case OrdersIcon::Paid: pixmap = QStyle::SP_DialogApplyButton; break;
    case OrdersIcon::History: pixmap = QStyle::SP_BrowserStop; break;
    case OrdersIcon::Add: pixmap = QStyle::SP_FileDialogNewFolder; break;
    case OrdersIcon::Merge: pixmap = QStyle::SP_ToolBarHorizontalExtensionButton; break;
    case OrdersIcon::Lock:
    case OrdersIcon::Offline: pixmap = QStyle::SP_MessageBoxWarning; break;
    case OrdersIcon::ArrowDown: pixmap = QStyle::SP_ArrowDown; break;
    case OrdersIcon::ArrowUp: pixmap = QStyle::SP_ArrowUp; break;
    case OrdersIcon::Person: pixmap = QStyle::SP_DirHomeIcon; break;
    case OrdersIcon::Badge: pixmap = QStyle::SP_FileIcon; break;
    case OrdersIcon::Calendar: pixmap = QStyle::SP_FileDialogStart; break;
    case OrdersIcon::Receipt: pixmap = QStyle::SP_FileDialogContentsView; break;
    case OrdersIcon::Delivery: pixmap = QStyle::SP_DriveNetIcon; break;
    case OrdersIcon::Takeaway: pixmap = QStyle::SP_DirOpenIcon; break;
    case OrdersIcon::Journal: pixmap = QStyle::SP_FileDialogBack; break;
    case OrdersIcon::Settings: pixmap = QStyle::SP_ComputerIcon; break;
    }
    return style->standardIcon(pixmap, nullptr, context);
}
