#pragma once

#include "ui/kit/tap_frame.h"
#include "ui/sales/phone_directory_list_model.h"

class PlainLabel;
class QLabel;
class QPushButton;

// One entry of the phone directory: the call type's badge, the title, the calls line, the
// addresses and orders lines when it has them, and the choose button. The button and a tap
// anywhere else on it (or their accessible press) choose the entry. The list shows it again for
// another entry, or for the same one changed, by bind(): its widgets stay, only texts, colours and
// presence change, and the name that carries the entry's place follows it.
class PhoneDirectoryTile final : public TapFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneDirectoryTile)

public:
    PhoneDirectoryTile(const QString &chooseText, QWidget *parent = nullptr);

    void bind(const PhoneDirectoryRow &row);
    // Shows no entry any more: drops the name that carries its place.
    void unbind();

    [[nodiscard]] const PhoneDirectoryRow &row() const { return _row; }

Q_SIGNALS:
    void chosen(const Json &entry);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _drawBadge();

    PhoneDirectoryRow _row;
    QString _badgeType;
    std::optional<bool> _shownSelected;
    QLabel *_badge = nullptr;
    PlainLabel *_title = nullptr;
    PlainLabel *_subtitle = nullptr;
    PlainLabel *_addresses = nullptr;
    PlainLabel *_orders = nullptr;
    QPushButton *_choose = nullptr;
};
