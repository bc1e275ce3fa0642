#include "field_keyboard.h"

#include "mini_keyboard.h"
#include "numeric_keypad.h"
#include "text_controller.h"
#include "ui/kit/main_window.h"
#include "ui/kit/overlay_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

#include <map>

using namespace Qt::StringLiterals;
using FieldKeyboard::Keys;

namespace {

constexpr char kTargetProperty[] = "keyboardTarget";
// A docked keyboard spanning a wide screen would put its keys out of a hand's reach.
constexpr int kDockedMaximumWidth = 960;

// Keys reach the field as typing does: a text its validator refuses, or one beyond its maximum
// length, is not taken, and whoever listens to the field's edits hears of it.
class FieldTextController final : public TextController
{
public:
    void setField(QWidget *field)
    {
        _line = qobject_cast<QLineEdit *>(field);
        _plain = qobject_cast<QPlainTextEdit *>(field);
    }

    [[nodiscard]] TextEditingValue value() const override
    {
        if (_line)
            return LineEditTextController(_line).value();
        if (_plain)
            return PlainTextEditTextController(_plain).value();
        return {};
    }

    void setValue(const TextEditingValue &value) override
    {
        if (_plain) {
            PlainTextEditTextController(_plain).setValue(value);
            return;
        }
        if (!_line || value.text.size() > _line->maxLength())
            return;
        if (const QValidator *validator = _line->validator()) {
            QString text = value.text;
            int position = value.selectionEnd < 0 ? int(text.size()) : value.selectionEnd;
            if (validator->validate(text, position) == QValidator::Invalid)
                return;
        }
        LineEditTextController(_line).setValue(value);
        Q_EMIT _line->textEdited(_line->text());
    }

private:
    QPointer<QLineEdit> _line;
    QPointer<QPlainTextEdit> _plain;
};

// What a field was given; a tap on it (or reaching it with the tab key) opens its keyboard.
class Binding final : public QObject
{
public:
    Binding(QWidget *field, QWidget *tapped, Keys keys) : QObject(field), keys(keys), _field(field)
    {
        tapped->installEventFilter(this);
        if (tapped != field)
            field->installEventFilter(this);
    }

    const Keys keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                FieldKeyboard::open(_field);
        } else if (event->type() == QEvent::FocusIn) {
            // Only a move of the focus by the keyboard: focus also comes back by itself when a
            // page is shown again, and that must not bring the keys back with it.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                FieldKeyboard::open(_field);
        }
        return false;
    }

private:
    QWidget *_field;
};

// The direct child of owner of type T (neither class is a Q_OBJECT, so findChild cannot tell).
template<typename T>
T *childOf(const QObject *owner)
{
    if (!owner)
        return nullptr;
    for (QObject *child : owner->children()) {
        if (auto *found = dynamic_cast<T *>(child))
            return found;
    }
    return nullptr;
}

Binding *bindingOf(const QWidget *field)
{
    return childOf<Binding>(field);
}

// The attached field a widget belongs to (a plain text field is tapped on its viewport).
QWidget *boundFieldAround(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (bindingOf(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

OverlayDialog *dialogOf(QWidget *field)
{
    for (QWidget *w = field->parentWidget(); w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<OverlayDialog *>(w))
            return dialog;
    }
    return nullptr;
}

class Panel final : public QFrame
{
public:
    // In a dialog, host is its side area; docked, the window the keyboard sits at the bottom of.
    Panel(QWidget *host, OverlayDialog *dialog) : QFrame(host), _host(host), _dialog(dialog)
    {
        setObjectName(u"fieldKeyboard"_s);
        // A tap on a key hands the focus to the nearest ancestor that takes it; here that is the
        // field typed into, not the dialog or the scrolled page around it.
        setFocusPolicy(Qt::ClickFocus);
        auto *row = new QHBoxLayout(this);
        _stack = new QStackedWidget(this);
        _stack->setObjectName(u"fieldKeyboardKeys"_s);
        if (_dialog) {
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(_stack);
            if (auto *column = qobject_cast<QBoxLayout *>(host->layout()))
                column->addWidget(this, 0, Qt::AlignTop);
            else
                host->layout()->addWidget(this);
        } else {
            setProperty("docked", true);
            setAttribute(Qt::WA_StyledBackground);
            row->setContentsMargins(8, 8, 8, 8);
            _stack->setMaximumWidth(kDockedMaximumWidth);
            row->addWidget(_stack);
            hide();
            host->installEventFilter(this);
        }
    }

    // A panel goes only with its host, and the fields it serves with it: nothing to give back.
    ~Panel() override
    {
        if (_open)
            qApp->removeEventFilter(this);
    }

    [[nodiscard]] QWidget *field() const { return _field; }
    [[nodiscard]] bool isServing() const { return _field && (_dialog || _open); }

    // Every keyboard the dialog's fields use is made before it opens: the side area then keeps
    // the height of the tallest, and moving to another field moves nothing on screen.
    void prepare(Keys keys) { keyboardFor(keys); }

    void target(QWidget *field, Keys keys)
    {
        if (field == _field && isServing())
            return;
        if (_field && _field != field) {
            FieldKeyboard::markTarget(_field, false);
            _field->removeEventFilter(this);
        }
        _field = field;
        setFocusProxy(field);
        _controller.setField(field);
        field->installEventFilter(this);
        QWidget *keyboard = keyboardFor(keys);
        if (auto *letters = dynamic_cast<MiniKeyboard *>(keyboard)) {
            // Each field opens on its letters: digits typed into the last one say nothing of this.
            letters->reset();
            // A single-line field takes enter as its own; a plain text field starts a new line.
            if (qobject_cast<QLineEdit *>(field))
                letters->setOnSubmit([this] { submit(); });
            else
                letters->setOnSubmit({});
        }
        _stack->setCurrentWidget(keyboard->parentWidget());
        if (_dialog) {
            _host->show();
            if (!_dialog->isOpen())
                _dialog->setInitialFocus(field);
        } else {
            followScrollArea();
            openDock();
        }
        FieldKeyboard::markTarget(field, true);
    }

    void closeDock()
    {
        if (_dialog || !_open)
            return;
        _open = false;
        qApp->removeEventFilter(this);
        hide();
        if (_host)
            _host->setContentsMargins(_hostMargins);
        if (_field) {
            FieldKeyboard::markTarget(_field, false);
            _field->removeEventFilter(this);
        }
        setFocusProxy(nullptr);
        _field = nullptr;
        followScrollArea();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
            if (watched == _host && _open)
                place();
            else if (watched == _viewport && _open)
                revealField();
            break;
        case QEvent::Hide:
            if (watched == _field)
                closeDock();
            break;
        case QEvent::MouseButtonPress:
            if (_open && watched->isWidgetType())
                closeOnTapElsewhere(static_cast<QWidget *>(watched));
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget *keyboardFor(Keys keys)
    {
        if (const auto found = _keyboards.find(keys); found != _keyboards.end())
            return found->second;
        QWidget *keyboard = nullptr;
        if (keys == Keys::Text) {
            keyboard = new MiniKeyboard(&_controller, MiniKeyboardMode::text, {}, {});
        } else {
            // A short window keeps the shorter keys the payment screen uses in landscape.
            const int keyHeight = _host->window()->height() < 900 ? 44 : 52;
            keyboard = new NumericKeypad(&_controller, keys == Keys::Decimal, keyHeight, [] {});
        }
        // Keys keep their rows together at the top when another keyboard of the stack is taller.
        auto *page = new QWidget(_stack);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(keyboard);
        column->addStretch(1);
        _stack->addWidget(page);
        _keyboards.emplace(keys, keyboard);
        return keyboard;
    }

    void submit()
    {
        QPointer<QWidget> field = _field;
        if (!field)
            return;
        // The field's own enter: a dialog confirms, a search runs.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        if (field)
            QCoreApplication::sendEvent(field, &release);
        closeDock();
    }

    void openDock()
    {
        if (!_open) {
            _open = true;
            _hostMargins = _host->contentsMargins();
            qApp->installEventFilter(this);
        }
        show();
        raise();
        place();
        if (QLayout *layout = _host->layout())
            layout->activate();
        revealField();
        QTimer::singleShot(0, this, [this] { revealField(); });
    }

    void place()
    {
        const int height = sizeHint().height();
        _host->setContentsMargins(_hostMargins.left(), _hostMargins.top(), _hostMargins.right(),
                                  _hostMargins.bottom() + height);
        setGeometry(0, _host->height() - height, _host->width(), height);
    }

    QScrollArea *scrollAreaOfField() const
    {
        for (QWidget *w = _field ? _field->parentWidget() : nullptr; w && w != _host; w = w->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget() && area->widget()->isAncestorOf(_field))
                return area;
        }
        return nullptr;
    }

    void revealField()
    {
        // The whole field with a margin, not only its caret as ensureWidgetVisible() would.
        if (QScrollArea *area = scrollAreaOfField()) {
            const QRect field(_field->mapTo(area->widget(), QPoint(0, 0)), _field->size());
            area->ensureVisible(field.center().x(), field.center().y(), field.width() / 2 + 8,
                                field.height() / 2 + 16);
        }
    }

    // The page shrinks as the keys come: the field is brought back into sight once its scrolled
    // area has taken its new height.
    void followScrollArea()
    {
        if (_viewport)
            _viewport->removeEventFilter(this);
        QScrollArea *area = _dialog ? nullptr : scrollAreaOfField();
        _viewport = area ? area->viewport() : nullptr;
        if (_viewport)
            _viewport->installEventFilter(this);
    }

    void closeOnTapElsewhere(QWidget *pressed)
    {
        if (pressed == this || isAncestorOf(pressed))
            return;
        // Another field of the same window: its tap moves the keyboard there.
        if (QWidget *field = boundFieldAround(pressed); field && !dialogOf(field))
            return;
        closeDock();
    }

    QPointer<QWidget> _host;
    QPointer<OverlayDialog> _dialog;
    QPointer<QWidget> _field;
    FieldTextController _controller;
    QStackedWidget *_stack = nullptr;
    std::map<Keys, QWidget *> _keyboards;
    QPointer<QWidget> _viewport;
    QMargins _hostMargins;
    bool _open = false;
};

QWidget *hostFor(QWidget *field, OverlayDialog *dialog)
{
    if (dialog)
        return dialog->sideArea();
    if (MainWindow *window = MainWindow::of(field))
        return window;
    return field->window();
}

Panel *panelIn(QWidget *host)
{
    return childOf<Panel>(host);
}

bool takesTyping(const QWidget *field)
{
    if (!field->isEnabled())
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return !line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(field))
        return !plain->isReadOnly();
    return false;
}

} // namespace

namespace FieldKeyboard {

void attach(QLineEdit *field, Keys keys)
{
    if (field && !bindingOf(field))
        new Binding(field, field, keys);
}

void attach(QPlainTextEdit *field)
{
    if (field && !bindingOf(field))
        new Binding(field, field->viewport(), Keys::Text);
}

void open(QWidget *field)
{
    const Binding *binding = bindingOf(field);
    if (!binding || !takesTyping(field))
        return;
    OverlayDialog *dialog = dialogOf(field);
    QWidget *host = hostFor(field, dialog);
    if (!host)
        return;
    Panel *panel = panelIn(host);
    if (!panel)
        panel = new Panel(host, dialog);
    if (dialog) {
        for (QWidget *other : dialog->findChildren<QWidget *>()) {
            if (const Binding *found = bindingOf(other))
                panel->prepare(found->keys);
        }
    }
    panel->target(field, binding->keys);
}

void close(QWidget *field)
{
    if (!field)
        return;
    OverlayDialog *dialog = dialogOf(field);
    if (Panel *panel = panelIn(hostFor(field, dialog)); panel && panel->field() == field)
        panel->closeDock();
}

QWidget *keyboardOf(const QWidget *field)
{
    if (!field)
        return nullptr;
    auto *widget = const_cast<QWidget *>(field);
    Panel *panel = panelIn(hostFor(widget, dialogOf(widget)));
    return panel && panel->field() == field && panel->isServing() ? panel : nullptr;
}

void markTarget(QWidget *field, bool target)
{
    if (!field || field->property(kTargetProperty).toBool() == target)
        return;
    field->setProperty(kTargetProperty, target);
    if (field->style()) {
        field->style()->unpolish(field);
        field->style()->polish(field);
    }
    field->update();
    if (target && field->isVisible() && field->focusPolicy() != Qt::NoFocus)
        field->setFocus(Qt::OtherFocusReason);
}

bool isTarget(const QWidget *field)
{
    return field && field->property(kTargetProperty).toBool();
}

} // namespace FieldKeyboard
