#pragma once

#include <QCheckBox>

// The kit's tick box. Its square is drawn in the middle of a leading cell of a finger's size
// (Theme::minimumTouchTarget), its text after that cell, and a tap anywhere on it ticks or unticks
// it: Qt's own check box answers only on its square and its text, so a finger landing beside a
// small square went to whatever lay under the box (a card opening its details).
//
// A box taller than the cell (a row with a second line of its own) keeps its square and text on
// the first line.
class CheckBox : public QCheckBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckBox)

public:
    explicit CheckBox(QWidget *parent = nullptr);
    explicit CheckBox(const QString &text, QWidget *parent = nullptr);
    ~CheckBox() override;

    // Where the text starts, from the leading edge: lines under it line up with this.
    static constexpr int textIndent = 52;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // The square as drawn, in the box's coordinates.
    [[nodiscard]] QRect squareRect() const;

protected:
    bool hitButton(const QPoint &position) const override;
    void paintEvent(QPaintEvent *event) override;
};
