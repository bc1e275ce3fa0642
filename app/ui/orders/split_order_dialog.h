/*
 * Lets a member pick units of an order's lines and a table for them, with the rules of the choice
 * kept in SplitSelection and only the widgets and the loading here. Construction starts the
 * reading, and isLoading() stays true until it succeeds, so also after a failed one; loaded() is
 * emitted on success alone. submit() does what the move button does, and ask() covers the whole
 * course from showing the dialog to its answer.
 */
#pragma once

#include "data/local/watch_handle.h"
#include "i18n/app_strings.h"
#include "split_selection.h"
#include "ui/kit/overlay_dialog.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QComboBox;
class QStackedWidget;
class QVBoxLayout;
class ZantoDatabase;

// Chooses the units of an open order's lines that move to a new order ("talon") and the new
// order's table. Finishes accepted with a request holding at least one line, or with nothing.
class SplitOrderDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplitOrderDialog)

public:
    static constexpr int boxSize = 420;
    using FormatMoney = std::function<QString(qint64 cents)>;

    SplitOrderDialog(QWidget *anchor, ZantoDatabase &database, Order order, AppStrings strings,
                     FormatMoney formatMoney);
    ~SplitOrderDialog() override;

    [[nodiscard]] bool isLoading() const { return _loading; }
    [[nodiscard]] const SplitSelection &selection() const { return _selection; }
    // Empty until submit() has found at least one chosen unit.
    [[nodiscard]] const std::optional<SplitRequest> &request() const { return _request; }
    [[nodiscard]] QComboBox *tablePicker() const { return _tables; }

    void submit();

    static QCoro::Task<std::optional<SplitRequest>> ask(QWidget *anchor, ZantoDatabase &database, Order order,
                                                        AppStrings strings, FormatMoney formatMoney);

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<> _load();
    void _renderLines();
    void _renderLine(const OrderItem &item);
    void _fillTables(const std::vector<ZantoTable> &tables);

    // Held by reference: the database must outlive the dialog.
    ZantoDatabase &_db;
    Order _order;
    AppStrings _strings;
    FormatMoney _formatMoney;
    // Built from _order.tableId, so it must stay declared after _order.
    SplitSelection _selection;
    std::optional<SplitRequest> _request;
    bool _loading = true;
    WatchHandle _tablesWatch;
    // The latest rows of the watch, kept to refill the picker after a choice.
    std::vector<ZantoTable> _tableRows;

    QStackedWidget *_stack = nullptr;
    QVBoxLayout *_lines = nullptr;
    QWidget *_linesBody = nullptr;
    QComboBox *_tables = nullptr;
};
