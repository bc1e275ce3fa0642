#pragma once

#include <QFrame>

class IconView;
class PlainLabel;

// The band under the filters with the number of the member's session orders and the session's
// paid total. Both change with every sale of the session: the band places its texts itself and asks
// the screen for another height only when its texts need one (another script), so a new count or
// total is drawn without laying the screen out again.
class OrdersTotalBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersTotalBar)

public:
    explicit OrdersTotalBar(QWidget *parent = nullptr);

    void present(const QString &count, const QString &total);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _place();
    [[nodiscard]] int _lineHeight() const;
    int _height = -1;

    IconView *_icon = nullptr;
    PlainLabel *_count = nullptr;
    PlainLabel *_total = nullptr;
};
