#pragma once

#include <QWidget>

class AppBar;
class AppStrings;
class QPushButton;

// What the orders screen shows a member whose map refuses the order list: a lock, the fixed
// message and the way out to the tables, under a bar without actions.
class OrdersAccessDenied final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersAccessDenied)

public:
    explicit OrdersAccessDenied(QWidget *parent = nullptr);

    void present(const AppStrings &strings);

Q_SIGNALS:
    void tablesRequested();

private:
    AppBar *_bar = nullptr;
    QPushButton *_tables = nullptr;
};
