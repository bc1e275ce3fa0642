#include "ui/widgets/segmented_choice.h"

#include "ui/kit/buttons.h"
#include "ui/kit/tap_accessibility.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

SegmentedChoice::SegmentedChoice(QWidget *parent, const QString &objectName, int spacing) : QWidget(parent)
{
    TapAccessibility::install();
    setObjectName(objectName);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // The theme draws a filled button without a border and an outlined one with it: the marked
    // segment keeps a border of its own, so it is as tall as its neighbours and its edges line up
    // with theirs.
    setStyleSheet(u"QPushButton:checked { border: 1px solid %1; }"_s.arg(Theme::primary().name()));
}

void SegmentedChoice::setSegments(const QList<QPair<QString, QString>> &segments)
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    for (int i = 0; i < segments.size(); ++i) {
        const auto &[value, text] = segments.at(i);
        if (i < _buttons.size()) {
            Buttons::setPlainText(_buttons.at(i).second, text);
            continue;
        }
        QPushButton *button = Buttons::outlined(text, this, objectName() + u'_' + value);
        button->setCheckable(true);
        row->addWidget(button, 1);
        _buttons.append({value, button});
        connect(button, &QPushButton::clicked, this, [this, value = value] {
            setValue(value);
            Q_EMIT picked(value);
        });
    }
    setValue(_value);
}

void SegmentedChoice::setValue(const QString &value)
{
    _value = value;
    for (const auto &[segmentValue, button] : std::as_const(_buttons)) {
        button->setChecked(segmentValue == value);
        Buttons::setVariant(button, segmentValue == value ? Buttons::Variant::Filled : Buttons::Variant::Outlined);
    }
}

QPushButton *SegmentedChoice::segment(const QString &value) const
{
    for (const auto &[segmentValue, button] : _buttons)
        if (segmentValue == value)
            return button;
    return nullptr;
}
