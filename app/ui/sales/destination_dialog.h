#pragma once

#include "data/local/watch_handle.h"
#include "data/local/table_rows.h"
#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QVBoxLayout;
class ZantoDatabase;

// Where the order goes: take-away and delivery (when the member may take them), then every table
// by name, following changes of the tables while it is open. Answers 0 for take-away, -1 for
// delivery, a table's id, or nothing.
class DestinationDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DestinationDialog)

public:
    static constexpr qint64 takeAway = 0;
    static constexpr qint64 delivery = -1;

    DestinationDialog(QWidget *anchor, ZantoDatabase &database, AppStrings strings, bool offPremise);
    ~DestinationDialog() override;

    [[nodiscard]] const std::optional<qint64> &choice() const { return _choice; }
    // The entries shown, top to bottom, as their values.
    [[nodiscard]] QList<qint64> entries() const;
    [[nodiscard]] bool tablesLoaded() const { return _loaded; }
    void choose(qint64 value);

    static QCoro::Task<std::optional<qint64>> ask(QWidget *anchor, ZantoDatabase &database, AppStrings strings,
                                                  bool offPremise);

private:
    void _render();

    AppStrings _strings;
    bool _offPremise = false;
    bool _loaded = false;
    std::vector<ZantoTable> _tables;
    std::optional<qint64> _choice;
    QVBoxLayout *_list = nullptr;
    QWidget *_body = nullptr;
    WatchHandle _watch;
};
