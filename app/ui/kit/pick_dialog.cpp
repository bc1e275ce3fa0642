/*
 * Builds a column of checkable rows, one per option, and turns a tap into an index. The
 * constructor and each tap go through select(), which stores the index and has refreshMarks()
 * redraw the rows from it, so _selected alone decides which row is marked. ask() creates the
 * dialog, awaits its acceptance and reads selected() from it.
 */
#include "ui/kit/pick_dialog.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

PickDialog::PickDialog(QWidget *anchor, const PickRequest &request)
    : OverlayDialog(anchor), _options(request.options), _answerOnTap(request.confirmText.isEmpty())
{
    setTitle(request.title);
    setDismissible(request.dismissible);
    // The rows touch, separated by their own dividers, like a list.
    contentLayout()->setSpacing(0);
    for (int i = 0; i < _options.size(); ++i) {
        QPushButton *row = Buttons::create(_options.at(i), Buttons::Variant::Row, panel(),
                                           u"pickOption_%1"_s.arg(i));
        row->setCheckable(true);
        row->setIconSize(QSize(24, 24));
        contentLayout()->addWidget(row);
        connect(row, &QPushButton::clicked, this, [this, i] {
            select(i);
            if (_answerOnTap)
                accept();
        });
        _rows.push_back(row);
    }
    if (!request.cancelText.isEmpty())
        addButton(request.cancelText, Buttons::Variant::Text, Rejected, u"cancelButton"_s);
    if (!_answerOnTap)
        addButton(request.confirmText, Buttons::Variant::Filled, Accepted, u"confirmButton"_s);
    // Comes after the loop, as refreshMarks() marks only the rows already in _rows.
    select(request.selected);
}

void PickDialog::select(int index)
{
    // Anything out of range becomes -1, no choice: with three options, 3 and -2 both clear the
    // marks.
    _selected = (index >= 0 && index < _options.size()) ? index : -1;
    refreshMarks();
}

void PickDialog::refreshMarks()
{
    // Every row keeps room for the mark, so the labels line up whichever row is chosen.
    static const QIcon mark = iconFor(Icon::Check, Theme::primary());
    static const QIcon room = iconFor(Icon::Check, Qt::transparent);
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const bool chosen = static_cast<int>(i) == _selected;
        // A click toggles a checkable button by itself, so a second tap on the chosen row would
        // uncheck it without this.
        _rows[i]->setChecked(chosen);
        _rows[i]->setIcon(chosen ? mark : room);
        _rows[i]->setAccessibleName(_options.at(static_cast<int>(i)));
    }
}

QCoro::Task<std::optional<int>> PickDialog::ask(QWidget *anchor, PickRequest request)
{
    if (!anchor)
        co_return std::nullopt;
    auto *dialog = new PickDialog(anchor, request);
    const auto choice = co_await acceptedAnswer(dialog, [](PickDialog &shown) { return shown.selected(); });
    // Confirming with no row selected accepts the dialog with -1, which counts as no answer.
    if (!choice || *choice < 0)
        co_return std::nullopt;
    co_return choice;
}
