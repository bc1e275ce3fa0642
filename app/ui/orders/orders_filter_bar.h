#pragma once

#include <QString>
#include <QWidget>

class AppStrings;
class OrdersViewState;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The orders screen's filter controls above the list: the search field with its clear button, the
// sort toggle, the filters button with its count, the status chips with the clear button, and the
// hint that only the member's own orders are listed.
class OrdersFilterBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersFilterBar)

public:
    explicit OrdersFilterBar(QWidget *parent = nullptr);

    void present(const OrdersViewState &view, const AppStrings &strings, bool busy, bool showsOwnOrdersHint);

Q_SIGNALS:
    void searchEdited(const QString &text);
    void sortToggled();
    void filtersRequested();
    void statusChosen(const QString &status);
    void clearRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _placeBadge();

    QLineEdit *_search = nullptr;
    QToolButton *_searchClear = nullptr;
    QToolButton *_sortButton = nullptr;
    QToolButton *_filtersButton = nullptr;
    QLabel *_filtersBadge = nullptr;
    QPushButton *_chipAll = nullptr;
    QPushButton *_chipUnpaid = nullptr;
    QPushButton *_chipPaid = nullptr;
    QPushButton *_clearButton = nullptr;
    QFrame *_hint = nullptr;
    QLabel *_hintText = nullptr;
};
