#pragma once

#include "ui/kit/overlay_dialog.h"
#include "ui/kit/prompt_requests.h"

#include <optional>
#include <vector>

class QPushButton;

// A choice of one option among touch-sized rows; the selected row carries a check mark.
class PickDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickDialog)

public:
    PickDialog(QWidget *anchor, const PickRequest &request);

    [[nodiscard]] int selected() const { return _selected; }
    void select(int index);

    // The chosen index, or nothing when cancelled or dismissed.
    static QCoro::Task<std::optional<int>> ask(QWidget *anchor, PickRequest request);

private:
    void refreshMarks();

    std::vector<QPushButton *> _rows;
    QStringList _options;
    int _selected = -1;
    bool _answerOnTap = false;
};
