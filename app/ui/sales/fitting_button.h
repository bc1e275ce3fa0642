#pragma once

#include <QPushButton>

// A button whose label shrinks (then is cut with an ellipsis) to fit its width, for the narrow
// cart panel, where a long translation must not push the buttons out of the column. Its
// accessible name stays the whole text.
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
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _fit();

    QString _text;
    QString _extraStyle;
    int _fontSize = 0;
};
