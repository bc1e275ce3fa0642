#pragma once

#include "core/json.h"
#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/sales/customer_keyboard_state.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <optional>
#include <utility>

class CustomerLookup;
class KeyboardModeButton;
class LineEditTextController;
class MiniKeyboard;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ServiceContainer;

// What the customer and the delivery dialogs share: the name, phone and address fields typed on
// the built-in keyboard (or the system one), the customer look-up with its suggestions, the found
// customer's addresses and profile, and the phone directory. Each dialog lays the pieces out and
// says what a found customer changes and what saving returns.
class CustomerFormDialog : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerFormDialog)

public:
    using Field = CustomerKeyboardState::Field;

    ~CustomerFormDialog() override;

    [[nodiscard]] CustomerLookup &lookup() { return *_lookup; }
    [[nodiscard]] const CustomerLookup &lookup() const { return *_lookup; }
    [[nodiscard]] CustomerKeyboardState &keyboard() { return *_keyboard; }
    [[nodiscard]] QLineEdit *field(Field field) const;
    [[nodiscard]] const std::optional<QString> &error() const { return _errorText; }

    // The save action (button and the built-in keyboard's enter key).
    virtual void submit() = 0;

protected:
    // Opens a Dialog over the anchor and resumes with what it chose once it finished accepted, else
    // nothing (at once without an anchor). The dialog is gone by then: its choice is kept as it
    // finishes.
    template<typename Dialog, typename Inputs>
    static auto showAndTake(QWidget *anchor, ServiceContainer &services, Inputs inputs)
        -> QCoro::Task<std::remove_cvref_t<decltype(std::declval<Dialog &>().selection())>>
    {
        using Choice = std::remove_cvref_t<decltype(std::declval<Dialog &>().selection())>;
        if (!anchor)
            co_return Choice{};
        auto *dialog = new Dialog(anchor, services, std::move(inputs));
        auto choice = std::make_shared<Choice>();
        QObject::connect(dialog, &OverlayDialog::finished, dialog, [dialog, choice](int) { *choice = dialog->selection(); });
        const int result = co_await showOverlay(dialog);
        if (result != Accepted)
            co_return Choice{};
        co_return *choice;
    }

    CustomerFormDialog(QWidget *anchor, ServiceContainer &services, int debounceMs,
                       std::function<bool(const QString &)> qualifies);

    // The pieces, made once; the dialog places them.
    [[nodiscard]] QWidget *fieldBox(Field field, const QString &label, const QString &hint = {});
    [[nodiscard]] QWidget *phoneTrailing() const { return _phoneTrailing; }
    [[nodiscard]] KeyboardModeButton *modeButton() const { return _modeButton; }
    [[nodiscard]] QWidget *suggestionsSlot() const { return _suggestionsSlot; }
    [[nodiscard]] QWidget *addressSuggestionsSlot() const { return _addressSlot; }
    [[nodiscard]] QWidget *summarySlot() const { return _summarySlot; }
    [[nodiscard]] QLabel *errorLabel() const { return _error; }
    // What the width and the share of the screen height size: the scrolling content alone, or the
    // whole dialog box around it (its header, keyboard and buttons included).
    enum class Sizing { Content, Box };
    // A scrolling column for the content; it or the box is `width` wide and `percent` of the
    // screen height high, kept between `minimum` and `maximum`.
    [[nodiscard]] QVBoxLayout *makeScrollingContent(int width, int percent, int minimum, int maximum,
                                                    Sizing sizing = Sizing::Content);
    void placeKeyboard();

    void setError(const std::optional<QString> &text);
    // The look-up, or its reset, on the phone text now; `chosen` as for CustomerLookup::runNow.
    void lookUpNow(std::optional<qint64> chosen = std::nullopt);
    // Redraw what follows the state: keyboard, check mark, spinner, lists, summary.
    void refresh();
    // A number from a suggestion, a recent entry or the directory goes into the phone field;
    // `chosen` is the customer of a picked suggestion.
    void takeNumber(const QString &number, std::optional<qint64> chosen = std::nullopt);
    void openPhoneDirectory();
    void selectSuggestion(const Json &suggestion);
    void closeKeyboardNow();

    virtual void profileApplied(const Json &profile) = 0;
    virtual void directoryClosedWithoutChoice() {}
    // Called after every change of the phone text (typed on either keyboard).
    virtual void phoneChanged(const QString &text);
    virtual void addressChanged() { refresh(); }
    // Whether the check mark shows (the customer dialog: a profile; the delivery dialog: _found).
    [[nodiscard]] virtual bool showFoundMark() const;
    [[nodiscard]] virtual bool showSearchButton() const;

    ServiceContainer &_services;
    AppStrings _strings;

private:
    void fitContentHeight();
    // Scrolls the content so the field the built-in keyboard types into shows whole.
    void showTypedField();
    void textEdited(Field field, const QString &text);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    std::unique_ptr<CustomerKeyboardState> _keyboard;
    CustomerLookup *_lookup = nullptr;
    QLineEdit *_fields[3] = {nullptr, nullptr, nullptr};
    std::unique_ptr<LineEditTextController> _controllers[3];
    MiniKeyboard *_mini = nullptr;
    QWidget *_keyboardArea = nullptr;
    KeyboardModeButton *_modeButton = nullptr;
    QWidget *_phoneTrailing = nullptr;
    QLabel *_foundMark = nullptr;
    QProgressBar *_spinner = nullptr;
    QToolButton *_searchButton = nullptr;
    QToolButton *_historyButton = nullptr;
    QWidget *_suggestionsSlot = nullptr;
    QWidget *_addressSlot = nullptr;
    QWidget *_summarySlot = nullptr;
    QLabel *_error = nullptr;
    std::optional<QString> _errorText;
    std::optional<Json> _shownProfile;
    QScrollArea *_scroll = nullptr;
    int _heightPercent = 72;
    int _minimumHeight = 360;
    int _maximumHeight = 620;
    Sizing _sizing = Sizing::Content;
    // The field the keyboard typed into at the last redraw.
    Field _typedInto = Field::Phone;
};
