/*
 * Offers a list of options and answers with the index of the chosen one. Without a confirm text a
 * tap answers at once; with one, a tap only marks the row and the confirm button accepts. ask()
 * gives nothing when there is no anchor or the dialog is not accepted.
 */
#include "pick_dialog.h"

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
    for (int i = 0; i < _options.size(); ++i) {
        QPushButton *row = Buttons::text(_options.at(i), panel(), u"pickOption_%1"_s.arg(i));
        row->setCheckable(true);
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
    // Comes after the loop, since marking walks the finished rows.
    select(request.selected);
}

void PickDialog::select(int index)
{
    // With three options 2 is kept, while 3 or -1 selects nothing.
    _selected = (index >= 0 && index < _options.size()) ? index : -1;
    refreshMarks();
}

void PickDialog::refreshMarks()
{
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const bool chosen = static_cast<int>(i) == _selected;
        // A tap on a checkable button flips its own mark; setting each row again keeps the chosen
        // one checked when it is tapped twice.
        _rows[i]->setChecked(chosen);
        const QString text = _options.at(static_cast<int>(i));
        Buttons::setPlainText(_rows[i], chosen ? u"\u2713  "_s + text : text);
    }
}

QCoro::Task<std::optional<int>> PickDialog::ask(QWidget *anchor, PickRequest request)
{
    if (!anchor)
        co_return std::nullopt;
    auto *dialog = new PickDialog(anchor, request);
    // The dialog is gone by the time the caller resumes: keep the choice as it finishes.
    auto choice = std::make_shared<int>(-1);
    QObject::connect(dialog, &OverlayDialog::finished, dialog,
                     [dialog, choice](int) { *choice = dialog->selected(); });
    const int result = co_await showOverlay(dialog);
    // Confirming with no row marked leaves -1, which counts as no answer.
    if (result != Accepted || *choice < 0)
        co_return std::nullopt;
    co_return *choice;
}
