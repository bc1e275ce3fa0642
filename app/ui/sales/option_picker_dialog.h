#pragma once

#include "data/local/table_rows.h"
#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/sales/sales_screen_controller.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LineEditTextController;
class MiniKeyboard;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

// Dresses an item before it goes into the cart: which of its options, and a free comment typed on
// the built-in keyboard (or the system one, when chosen). Answers the ticked ids in the order
// ticked and the comment, or nothing when cancelled or dismissed. An option's price is written by
// priceDelta: the screen's money, with "+" before a price added to the dish.
class OptionPickerDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionPickerDialog)

public:
    OptionPickerDialog(QWidget *anchor, QString itemName, std::vector<ItemOption> options, AppStrings strings,
                       std::function<QString(qint64)> priceDelta, std::function<void(bool)> touchKeyboard = {});
    ~OptionPickerDialog() override;

    [[nodiscard]] const QList<qint64> &selected() const { return _selected; }
    [[nodiscard]] QString comment() const;
    [[nodiscard]] bool commentShown() const { return _commentShown; }
    [[nodiscard]] bool builtInKeyboardShown() const { return _keyboardShown; }
    [[nodiscard]] bool systemKeyboard() const { return _systemKeyboard; }

    void toggle(qint64 optionId, bool on);
    void setCommentShown(bool shown);
    void setBuiltInKeyboardShown(bool shown);
    void setSystemKeyboard(bool system);
    [[nodiscard]] OptionPickerResult result() const { return {_selected, comment()}; }

    static QCoro::Task<std::optional<OptionPickerResult>> ask(QWidget *anchor, QString itemName,
                                                              std::vector<ItemOption> options, AppStrings strings,
                                                              std::function<QString(qint64)> priceDelta,
                                                              std::function<void(bool)> touchKeyboard = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _refresh();
    void _place();
    void _applyTop();
    [[nodiscard]] int _panelHeight() const;
    [[nodiscard]] int _commentRoom() const;
    [[nodiscard]] int _keyboardRoom() const;
    [[nodiscard]] bool _keyboardTakesRoom() const;

    std::vector<ItemOption> _options;
    AppStrings _strings;
    std::function<void(bool)> _touchKeyboard;
    QList<qint64> _selected;
    bool _commentShown = false;
    bool _keyboardShown = false;
    bool _systemKeyboard = false;

    QWidget *_scroll = nullptr;
    QWidget *_commentArea = nullptr;
    QLineEdit *_commentField = nullptr;
    std::unique_ptr<LineEditTextController> _controller;
    QToolButton *_keyboardToggle = nullptr;
    QToolButton *_modeButton = nullptr;
    MiniKeyboard *_keyboard = nullptr;
    // Where the panel's top would be with the comment and its keyboard open; -1 until placed.
    int _wholeTop = -1;
    QPushButton *_commentButton = nullptr;
    std::vector<QCheckBox *> _boxes;
};
