#pragma once

#include <QPointer>
#include <QPushButton>

// A button whose label shrinks (then is cut with an ellipsis) to fit its width, for the narrow
// cart panel, where a long translation must not push the buttons out of the column. It never
// shrinks below the theme's smallest text size; buttons side by side can share one size, so one
// label is not set smaller than its neighbour. Its size hint is what the whole label needs
// (fullWidth()), so a row can give a long label more room than a short one, and a bar gives it
// what it can spare. Its padding is narrower than other buttons', and narrower still for a label
// that does not fit at the smallest size: the padding gives way before the label is cut.
// Its accessible name stays the whole text.
class FittingButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FittingButton)

public:
    explicit FittingButton(QWidget *parent = nullptr);

    void setFittedText(const QString &text);
    // Rules of the button's own stylesheet kept beside the font size.
    void setExtraStyle(const QString &style);
    [[nodiscard]] const QString &fullText() const { return _text; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // The width that shows the whole label at the button size.
    [[nodiscard]] int fullWidth() const;
    // Both buttons show their labels at the smaller of the sizes each would pick alone (a hidden
    // button does not count).
    static void shareSize(FittingButton *a, FittingButton *b);
    // The label's font size in pixels.
    [[nodiscard]] int fontSize() const { return _fontSize; }
    // The padding at each side of the label, in pixels.
    [[nodiscard]] int padding() const { return _padding; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _fit();
    void _apply();
    [[nodiscard]] int _room() const;
    [[nodiscard]] int _room(int padding) const;

    QString _text;
    QString _extraStyle;
    int _fontSize = 0;
    int _wanted = 0; // the size this button's own width allows
    int _padding = 8;
    int _appliedPadding = -1;
    // What the size was last worked out for, and what the label was last set from.
    int _fittedRoom = -1;
    QString _fittedText;
    int _appliedRoom = -1;
    QString _appliedText;
    QPointer<FittingButton> _partner;
};
