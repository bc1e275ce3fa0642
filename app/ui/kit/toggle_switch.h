#pragma once

#include <QAbstractButton>

// The kit's on/off switch: a track and a thumb in the theme's colours, the thumb at the trailing
// end (right in French, left in Arabic) while on. Its whole box, a finger's size at least, answers
// a tap; assistive tools see a check box named by its accessible name whose action toggles it as
// a tap does. Only a user's tap or action emits clicked; setChecked shows a value.
class ToggleSwitch final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToggleSwitch)

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    ~ToggleSwitch() override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // Where the track and the thumb are drawn, in the switch's coordinates.
    [[nodiscard]] QRect trackRect() const;
    [[nodiscard]] QRect thumbRect() const;

protected:
    bool hitButton(const QPoint &position) const override;
    void paintEvent(QPaintEvent *event) override;
};
