#pragma once

#include "data/local/watch_handle.h"
#include "data/local/table_rows.h"
#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>

class QPushButton;
class QVBoxLayout;
class ZantoDatabase;

// The choice of the menu the sales screen offers: every local menu by name, followed while the
// dialog is open; the cart's menu at opening is marked. A tap on a row answers its id; cancel
// answers nothing.
class MenuSelectorDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuSelectorDialog)

public:
    MenuSelectorDialog(QWidget *anchor, ZantoDatabase &database, const AppStrings &strings,
                       std::optional<qint64> current);

    [[nodiscard]] std::optional<qint64> chosen() const { return _chosen; }
    [[nodiscard]] QList<QPushButton *> rows() const;

    static QCoro::Task<std::optional<qint64>> ask(QWidget *anchor, ZantoDatabase &database, AppStrings strings,
                                                  std::optional<qint64> current);

Q_SIGNALS:
    // The menu list arrived or changed.
    void menusShown();

private:
    void _show(const std::vector<MenusData> &menus);

    std::optional<qint64> _current;
    std::optional<qint64> _chosen;
    QWidget *_list = nullptr;
    QVBoxLayout *_rows = nullptr;
    WatchHandle _watch;
};
