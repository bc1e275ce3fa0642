#pragma once

#include "data/local/table_rows.h"
#include "i18n/app_strings.h"
#include "order_details_rules.h"
#include "ui/kit/overlay_dialog.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ServiceContainer;

// The read-only details of one order with the actions its caller hands in. The checkout, receipt
// and labels buttons close the dialog, then run their action. Completes when the dialog closes.
QCoro::Task<> showZantoOrderDetailsDialog(QWidget *context, ServiceContainer &services, Order order,
                                          AppStrings strings, QString currency, QString label,
                                          std::function<void()> onCheckout,
                                          std::function<void()> onPrintReceipt = {},
                                          std::function<void()> onPrintLabels = {},
                                          bool showSendToPreparation = false);

// What the details dialog loads: the lines, the names of their options and the preparation state.
struct OrderDetailsData
{
    std::vector<OrderItem> items;
    // The lines do not make the order's total, as the order stood when they were read.
    bool linesWarned = false;
    QHash<qint64, QString> optionNames;
    QString preparationPrintMode;
    bool preparationQueued = false;
};

// The dialog itself; showZantoOrderDetailsDialog opens it. Who may do what is read again from the
// signed-in member and the configuration whenever either changes.
class ZantoOrderDetailsDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZantoOrderDetailsDialog)

public:
    struct Actions
    {
        std::function<void()> onCheckout;
        std::function<void()> onPrintReceipt;
        std::function<void()> onPrintLabels;
        bool showSendToPreparation = false;
    };

    ZantoOrderDetailsDialog(QWidget *anchor, ServiceContainer &services, Order order, AppStrings strings,
                            QString currency, QString label, Actions actions);
    ~ZantoOrderDetailsDialog() override;

    [[nodiscard]] bool isLoaded() const { return _details.has_value(); }
    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] QWidget *contentBox() const { return _box; }
    [[nodiscard]] OrderDetailsOffer offer() const;

    QCoro::Task<> sendToPreparation();

Q_SIGNALS:
    void loaded();
    void sendFinished(bool printed);

private:
    QCoro::Task<> _load();
    static QCoro::Task<OrderDetailsData> _read(ServiceContainer &services, QString orderUuid);
    void _renderContent();
    void _renderActions();
    void _runAndClose(const std::function<void()> &action);

    ServiceContainer &_services;
    Order _order;
    AppStrings _strings;
    QString _currency;
    QString _label;
    Actions _actions;
    std::optional<OrderDetailsData> _details;
    bool _busy = false;

    QWidget *_box = nullptr;
    QStackedWidget *_stack = nullptr;
    QWidget *_body = nullptr;
    QGridLayout *_actionGrid = nullptr;
    QProgressBar *_busyIndicator = nullptr;
    QPushButton *_close = nullptr;
    QPushButton *_checkout = nullptr;
    QPushButton *_printNow = nullptr;
    QPushButton *_printLabels = nullptr;
    QPushButton *_sendToPreparation = nullptr;
};
