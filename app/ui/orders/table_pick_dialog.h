#pragma once

#include "data/local/watch_handle.h"
#include "data/local/table_rows.h"
#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class Prompter;
class QVBoxLayout;
class ZantoDatabase;

// The table of merged orders: "À emporter" first (answers 0), then the tables by name (answer
// their id). The list follows changes of the tables while open. Cancel or a tap outside: nothing.
class TablePickDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TablePickDialog)

public:
    static constexpr int boxWidth = 360;
    static constexpr int boxHeight = 320;

    TablePickDialog(QWidget *anchor, ZantoDatabase &database, AppStrings strings);
    ~TablePickDialog() override;

    [[nodiscard]] std::optional<qint64> choice() const { return _choice; }
    void choose(qint64 tableId);

    // Asks through prompter: the table's id, 0 for take-away, nothing when cancelled.
    static QCoro::Task<std::optional<qint64>> ask(Prompter &prompter, ZantoDatabase &database, AppStrings strings);

Q_SIGNALS:
    void tablesShown();

private:
    void _fill(const std::vector<ZantoTable> &tables);

    AppStrings _strings;
    std::optional<qint64> _choice;
    WatchHandle _watch;
    QWidget *_body = nullptr;
    QVBoxLayout *_rows = nullptr;
};
