#include "ui/sales/option_picker_dialog.h"

#include "ui/kit/buttons.h"
#include "ui/kit/check_box.h"
#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/widgets/fitted_scroll_area.h"
#include "ui/widgets/mini_keyboard.h"
#include "ui/widgets/text_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kCommentLabel = u"Commentaire libre"_s;
constexpr int kListWidth = 380;
// The price sits under the name, past the box.
constexpr int kPriceIndent = CheckBox::textIndent;
// The scrim's margin around the panel, as the overlay lays it out.
constexpr int kScrimMargin = 24;
// However short the window, the list keeps room for two rows.
constexpr int kMinimumListHeight = 2 * 48;

// One offered option: a box with the name on a finger-high line and its price under it. A tap
// anywhere on the row ticks or unticks it, as its accessible action does.
class OptionRow final : public CheckBox
{
public:
    OptionRow(const QString &name, const QString &price, QWidget *parent) : CheckBox(name, parent)
    {
        setMinimumHeight(Theme::minimumTouchTarget);
        setAccessibleName(name);
        if (price.isEmpty())
            return;
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, Theme::minimumTouchTarget, 0, 0);
        column->setSpacing(0);
        auto *priceRow = new QHBoxLayout();
        priceRow->setContentsMargins(0, 0, 0, 0);
        priceRow->addSpacing(kPriceIndent);
        _price = new PlainLabel(price, this);
        _price->setFont(Theme::font(Theme::detailSize));
        // The row under the price answers the tap.
        _price->setAttribute(Qt::WA_TransparentForMouseEvents);
        priceRow->addWidget(_price, 1);
        column->addLayout(priceRow);
        setAccessibleDescription(price);
    }

    [[nodiscard]] PlainLabel *price() const { return _price; }

    [[nodiscard]] QSize sizeHint() const override
    {
        QSize hint = CheckBox::sizeHint();
        hint.setHeight(std::max(hint.height(), Theme::minimumTouchTarget));
        if (_price) {
            hint.setHeight(Theme::minimumTouchTarget + _price->sizeHint().height());
            hint.setWidth(std::max(hint.width(), kPriceIndent + _price->sizeHint().width()));
        }
        return hint;
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return {CheckBox::minimumSizeHint().width(), sizeHint().height()};
    }

private:
    PlainLabel *_price = nullptr;
};

void setRetainsRoom(QWidget *widget, bool retains)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(retains);
    widget->setSizePolicy(policy);
}

} // namespace

OptionPickerDialog::OptionPickerDialog(QWidget *anchor, QString itemName, std::vector<ItemOption> options,
                                       AppStrings strings, std::function<QString(qint64)> priceDelta,
                                       std::function<void(bool)> touchKeyboard)
    : OverlayDialog(anchor), _options(std::move(options)), _strings(std::move(strings)),
      _touchKeyboard(std::move(touchKeyboard))
{
    setObjectName(u"option_picker_dialog"_s);
    setTitle(_strings.options() + u" · "_s + itemName);

    // The comment field stands above the scrolling list and its keyboard under the list, both
    // outside it: opening either never scrolls the options nor hides the field.
    _commentArea = new QWidget(panel());
    _commentArea->setObjectName(u"option_comment_area"_s);
    _commentArea->setFixedWidth(kListWidth);
    auto *fieldRow = new QHBoxLayout(_commentArea);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    _commentField = new QLineEdit(_commentArea);
    _commentField->setObjectName(u"option_comment"_s);
    _commentField->setPlaceholderText(kCommentLabel);
    _commentField->setAccessibleName(kCommentLabel);
    _commentField->setMinimumHeight(Theme::minimumTouchTarget);
    _commentField->installEventFilter(this);
    fieldRow->addWidget(_commentField, 1);
    _keyboardToggle = iconButton(Icon::Keyboard, u"Clavier intégré"_s, _commentArea, u"option_keyboard_toggle"_s);
    connect(_keyboardToggle, &QToolButton::clicked, this, [this] { setBuiltInKeyboardShown(!_keyboardShown); });
    fieldRow->addWidget(_keyboardToggle);
    _modeButton = iconButton(Icon::Keyboard, u"Clavier système"_s, _commentArea, u"option_keyboard_mode"_s);
    connect(_modeButton, &QToolButton::clicked, this, [this] { setSystemKeyboard(!_systemKeyboard); });
    fieldRow->addWidget(_modeButton);
    _controller = std::make_unique<LineEditTextController>(_commentField);
    contentLayout()->addWidget(_commentArea);

    auto *scroll = new FittedScrollArea(panel());
    scroll->setObjectName(u"option_picker_scroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(kListWidth);
    _scroll = scroll;
    KineticScroll::enable(scroll);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    _commentButton = Buttons::text(QString(), body, u"option_comment_toggle"_s);
    connect(_commentButton, &QPushButton::clicked, this, [this] { setCommentShown(!_commentShown); });
    column->addWidget(_commentButton, 0, Qt::AlignLeading);

    for (const ItemOption &option : _options) {
        auto *row = new OptionRow(option.name, option.priceDeltaCents != 0 ? priceDelta(option.priceDeltaCents) : QString(),
                                  body);
        row->setObjectName(u"option_"_s + QString::number(option.id));
        if (row->price())
            row->price()->setObjectName(u"option_delta_"_s + QString::number(option.id));
        connect(row, &QCheckBox::toggled, this, [this, id = option.id](bool on) { toggle(id, on); });
        column->addWidget(row);
        _boxes.push_back(row);
    }
    column->addStretch(1);
    scroll->setWidget(body);
    contentLayout()->addWidget(scroll);

    _keyboard = new MiniKeyboard(_controller.get(), MiniKeyboardMode::text, {}, {}, panel());
    _keyboard->setObjectName(u"option_mini_keyboard"_s);
    _keyboard->setFixedWidth(kListWidth);
    contentLayout()->addWidget(_keyboard);

    addButton(_strings.cancel(), Buttons::Variant::Text, Rejected, u"option_cancel"_s);
    addButton(_strings.add(), Buttons::Variant::Filled, Accepted, u"option_add"_s);
    connect(this, &OverlayDialog::finished, this, [this] {
        if (_touchKeyboard)
            _touchKeyboard(false);
    });
    // The panel hangs from its place rather than being centred again: see _place.
    layout()->setAlignment(panel(), Qt::AlignHCenter | Qt::AlignTop);
    _refresh();
}

OptionPickerDialog::~OptionPickerDialog()
{
    // The keyboard edits through the controller: it goes first.
    delete _keyboard;
    _keyboard = nullptr;
}

QString OptionPickerDialog::comment() const
{
    return _commentField->text();
}

void OptionPickerDialog::toggle(qint64 optionId, bool on)
{
    if (on && !_selected.contains(optionId))
        _selected.append(optionId);
    else if (!on)
        _selected.removeAll(optionId);
    for (std::size_t i = 0; i < _options.size(); ++i) {
        if (_options[i].id == optionId && _boxes[i]->isChecked() != on) {
            const QSignalBlocker block(_boxes[i]);
            _boxes[i]->setChecked(on);
        }
    }
}

void OptionPickerDialog::setCommentShown(bool shown)
{
    _commentShown = shown;
    _refresh();
}

void OptionPickerDialog::setBuiltInKeyboardShown(bool shown)
{
    _keyboardShown = shown;
    _refresh();
}

void OptionPickerDialog::setSystemKeyboard(bool system)
{
    if (system) {
        _commentField->clearFocus();
        _systemKeyboard = true;
        _keyboardShown = false;
    } else {
        _systemKeyboard = false;
        _keyboardShown = true;
        if (_touchKeyboard)
            _touchKeyboard(false);
    }
    _refresh();
}

bool OptionPickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _commentField) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (_systemKeyboard) {
                if (_touchKeyboard)
                    _touchKeyboard(true);
            } else if (!_keyboardShown) {
                setBuiltInKeyboardShown(true);
            }
            break;
        case QEvent::KeyPress:
        case QEvent::InputMethod:
            if (!_systemKeyboard)
                return true;
            break;
        default:
            break;
        }
    }
    return OverlayDialog::eventFilter(watched, event);
}

void OptionPickerDialog::resizeEvent(QResizeEvent *event)
{
    OverlayDialog::resizeEvent(event);
    _place();
}

int OptionPickerDialog::_commentRoom() const
{
    return _commentArea->sizeHint().height() + contentLayout()->spacing();
}

int OptionPickerDialog::_keyboardRoom() const
{
    return _keyboard->sizeHint().height() + contentLayout()->spacing();
}

bool OptionPickerDialog::_keyboardTakesRoom() const
{
    return _commentShown && !_systemKeyboard;
}

// The rows must not move under the finger when the comment or its keyboard opens. The panel is
// placed once for the window as if both were open, centred; the comment field then opens upward
// into the room above the list and the keyboard downward into the room under it (kept while the
// keyboard is hidden), so the list stays where it is. A list too long for that room scrolls.
void OptionPickerDialog::_place()
{
    QWidget *host = parentWidget();
    if (!host || !layout())
        return;
    _scroll->setMaximumHeight(QWIDGETSIZE_MAX);
    // Every hint of the panel afresh, the list's whole height included.
    panel()->layout()->activate();
    const int missing = (_commentShown ? 0 : _commentRoom()) + (_keyboardTakesRoom() ? 0 : _keyboardRoom());
    const int available = std::max(0, height() - 2 * kScrimMargin);
    const int listHeight = _scroll->sizeHint().height();
    int whole = _panelHeight() + missing;
    if (whole > available) {
        const int list = std::max(kMinimumListHeight, listHeight - (whole - available));
        _scroll->setMaximumHeight(list);
        whole -= listHeight - list;
    }
    _wholeTop = kScrimMargin + std::max(0, (available - whole) / 2);
    _applyTop();
}

void OptionPickerDialog::_applyTop()
{
    if (_wholeTop < 0)
        return;
    const int top = _wholeTop + (_commentShown ? 0 : _commentRoom());
    layout()->setContentsMargins(kScrimMargin, top, kScrimMargin, kScrimMargin);
}

int OptionPickerDialog::_panelHeight() const
{
    // As the scrim's layout sizes it: its preferred width within its bounds, its height for that
    // width.
    QWidget *shown = panel();
    const int width = std::clamp(shown->sizeHint().width(), shown->minimumWidth(), shown->maximumWidth());
    return shown->hasHeightForWidth() ? shown->heightForWidth(width) : shown->sizeHint().height();
}

void OptionPickerDialog::_refresh()
{
    _commentArea->setVisible(_commentShown);
    _keyboardToggle->setVisible(!_systemKeyboard);
    _keyboardToggle->setIcon(iconFor(_keyboardShown ? Icon::KeyboardHide : Icon::Keyboard, Theme::onSurfaceVariant()));
    setIconButtonText(_modeButton, _systemKeyboard ? u"Revenir au clavier intégré"_s : u"Clavier système"_s);
    // While the comment is open on the built-in keyboard, the keyboard's room stays when it is
    // hidden: showing it again moves nothing.
    setRetainsRoom(_keyboard, _keyboardTakesRoom());
    _keyboard->setVisible(_keyboardTakesRoom() && _keyboardShown);
    Buttons::setPlainText(_commentButton, _commentShown ? u"Masquer le commentaire"_s : kCommentLabel);
    _commentButton->setIcon(iconFor(_commentShown ? Icon::Close : Icon::Edit, Theme::primary()));
    _applyTop();
}

QCoro::Task<std::optional<OptionPickerResult>> OptionPickerDialog::ask(QWidget *anchor, QString itemName,
                                                                       std::vector<ItemOption> options,
                                                                       AppStrings strings,
                                                                       std::function<QString(qint64)> priceDelta,
                                                                       std::function<void(bool)> touchKeyboard)
{
    auto *dialog = new OptionPickerDialog(anchor, std::move(itemName), std::move(options), std::move(strings),
                                          std::move(priceDelta), std::move(touchKeyboard));
    co_return co_await acceptedAnswer(dialog, [](OptionPickerDialog &shown) { return shown.result(); });
}
