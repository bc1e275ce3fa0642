#pragma once

#include <QEvent>
#include <QScrollArea>

// A scroll area that asks for the whole height of its content, so a dialog grows to show every
// row when the screen has the room and scrolls only when it has not (a fixed height cut rows
// in half on a tall portrait screen). Its width stays whatever its owner sets.
class FittedScrollArea final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    [[nodiscard]] QSize sizeHint() const override
    {
        QSize hint = QScrollArea::sizeHint();
        if (const QWidget *content = widget()) {
            const int frame = 2 * frameWidth();
            const int width = qMax(0, (maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : hint.width()) - frame);
            const int height = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                            : content->sizeHint().height();
            hint.setHeight(height + frame);
        }
        return hint;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Rows added or removed change the height asked for.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};
