#pragma once

#include <QWidget>

class QAbstractScrollArea;

// One edge of a scrolled list that goes on beyond it: a rule on the viewport's edge and a short
// shade inside it, shown only while rows lie past that edge, so a row the edge cuts reads as
// cut rather than as a whole row ending there. It lets every touch through.
class CartScrollEdge final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CartScrollEdge)

public:
    enum class Side { Top, Bottom };
    static constexpr int depth = 16;

    CartScrollEdge(QAbstractScrollArea *area, Side side);

    [[nodiscard]] Side side() const { return _side; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _place();

    QAbstractScrollArea *_area;
    const QObject *_viewport;
    Side _side;
};
