#include "ui/sales/option_picker_dialog.h"

#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/widgets/fitted_scroll_area.h"
#include "ui/widgets/mini_keyboard.h"
#include "ui/widgets/text_controller.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kCommentLabel = u"Commentaire libre"_s;
constexpr int listWidth = 380;
// The built-in keyboard's ten keys of a row need more room than the list's width: an open comment
// widens the dialog, whether its keyboard shows or not.
constexpr int keyboardListWidth = 500;

} // namespace

OptionPickerDialog::OptionPickerDialog(QWidget *anchor, QString itemName, std::vector<ItemOption> options,
                                       AppStrings strings, std::function<QString(qint64)> priceDelta,
                                       std::function<void(bool)> touchKeyboard)
    : OverlayDialog(anchor), _options(std::move(options)), _strings(std::move(strings)),
      _touchKeyboard(std::move(touchKeyboard))
{
    setObjectName(u"option_picker_dialog"_s);
    setTitle(_strings.options() + u" · "_s + itemName);

    auto *scroll = new FittedScrollArea(panel());
    scroll->setObjectName(u"option_picker_scroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(listWidth);
    _scroll = scroll;
    KineticScroll::enable(scroll);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    _commentArea = new QWidget(body);
    auto *commentColumn = new QVBoxLayout(_commentArea);
    commentColumn->setContentsMargins(0, 0, 0, 0);
    auto *fieldRow = new QHBoxLayout();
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
    commentColumn->addLayout(fieldRow);
    _controller = std::make_unique<LineEditTextController>(_commentField);
    column->addWidget(_commentArea);

    _commentButton = Buttons::text(QString(), body, u"option_comment_toggle"_s);
    connect(_commentButton, &QPushButton::clicked, this, [this] { setCommentShown(!_commentShown); });
    column->addWidget(_commentButton, 0, Qt::AlignLeading);

    for (const ItemOption &option : _options) {
        auto *row = new QWidget(body);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(0);
        auto *box = new QCheckBox(option.name, row);
        box->setObjectName(u"option_"_s + QString::number(option.id));
        box->setAccessibleName(option.name);
        box->setMinimumHeight(Theme::minimumTouchTarget);
        connect(box, &QCheckBox::toggled, this, [this, id = option.id](bool on) { toggle(id, on); });
        rowColumn->addWidget(box);
        if (option.priceDeltaCents != 0) {
            auto *price = PlainLabel::create(priceDelta(option.priceDeltaCents), row,
                                             u"option_delta_"_s + QString::number(option.id));
            price->setFont(Theme::font(Theme::detailSize));
            // Indented under the name, on the leading side in either direction.
            auto *priceRow = new QHBoxLayout();
            priceRow->setContentsMargins(0, 0, 0, 0);
            priceRow->addSpacing(28);
            priceRow->addWidget(price, 1);
            rowColumn->addLayout(priceRow);
        }
        column->addWidget(row);
        _boxes.push_back(box);
    }
    // While the comment is open and its keyboard is not, the list keeps the keyboard's room, so
    // the keyboard opens in it without moving the dialog.
    _keyboardRoom = new QWidget(body);
    _keyboardRoom->setObjectName(u"option_keyboard_room"_s);
    _keyboardRoom->setFixedHeight(0);
    column->addWidget(_keyboardRoom);
    column->addStretch(1);
    scroll->setWidget(body);
    contentLayout()->addWidget(scroll);
    // Under the list rather than in it, so scrolling the options never takes it out of view.
    _keyboard = new MiniKeyboard(_controller.get(), MiniKeyboardMode::text, {}, {}, panel());
    _keyboard->setObjectName(u"option_mini_keyboard"_s);
    contentLayout()->addWidget(_keyboard);

    addButton(_strings.cancel(), Buttons::Variant::Text, Rejected, u"option_cancel"_s);
    addButton(_strings.add(), Buttons::Variant::Filled, Accepted, u"option_add"_s);
    connect(this, &OverlayDialog::finished, this, [this] {
        if (_touchKeyboard)
            _touchKeyboard(false);
    });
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

void OptionPickerDialog::_refresh()
{
    _commentArea->setVisible(_commentShown);
    _keyboardToggle->setVisible(!_systemKeyboard);
    _keyboardToggle->setIcon(iconFor(_keyboardShown ? Icon::KeyboardHide : Icon::Keyboard, Theme::onSurfaceVariant()));
    setIconButtonText(_modeButton, _systemKeyboard ? u"Revenir au clavier intégré"_s : u"Clavier système"_s);
    const bool builtIn = _commentShown && !_systemKeyboard;
    const bool keyboard = builtIn && _keyboardShown;
    _keyboard->setVisible(keyboard);
    _scroll->setFixedWidth(builtIn ? keyboardListWidth : listWidth);
    _keyboardRoom->setFixedHeight(builtIn && !keyboard ? _keyboard->sizeHint().height() + contentLayout()->spacing() : 0);
    Buttons::setPlainText(_commentButton, _commentShown ? u"Masquer le commentaire"_s : kCommentLabel);
    _commentButton->setIcon(iconFor(_commentShown ? Icon::Close : Icon::Edit, Theme::primary()));
}

QCoro::Task<std::optional<OptionPickerResult>> OptionPickerDialog::ask(QWidget *anchor, QString itemName,
                                                                       std::vector<ItemOption> options,
                                                                       AppStrings strings,
                                                                       std::function<QString(qint64)> priceDelta,
                                                                       std::function<void(bool)> touchKeyboard)
{
    auto *dialog = new OptionPickerDialog(anchor, std::move(itemName), std::move(options), std::move(strings),
                                          std::move(priceDelta), std::move(touchKeyboard));
    // Read as the dialog finishes, before it deletes itself.
    auto answer = std::make_shared<std::optional<OptionPickerResult>>();
    QObject::connect(dialog, &OverlayDialog::finished, dialog, [dialog, answer](int code) {
        if (code == Accepted)
            *answer = dialog->result();
    });
    co_await showOverlay(dialog);
    co_return *answer;
}
