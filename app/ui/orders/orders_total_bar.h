#pragma once

#include <QFrame>

class QLabel;

// The band under the filters with the number of the member's session orders and the session's
// paid total.
class OrdersTotalBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersTotalBar)

public:
    explicit OrdersTotalBar(QWidget *parent = nullptr);

    void present(const QString &count, const QString &total);

private:
    QLabel *_count = nullptr;
    QLabel *_total = nullptr;
};
