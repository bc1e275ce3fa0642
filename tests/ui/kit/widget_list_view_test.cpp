#include "support/wait_until.h"
#include "ui/kit/widget_list_view.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int KeyRole = Qt::UserRole + 1;
constexpr int KindRole = Qt::UserRole + 2;
constexpr int HeightRole = Qt::UserRole + 3;

QStandardItem *item(const QString &key, int height = 40)
{
    auto *row = new QStandardItem(key);
    row->setData(key, KeyRole);
    row->setData(0, KindRole);
    row->setData(height, HeightRole);
    return row;
}

// A focusable row as high as its row says, showing its text.
class RowWidget final : public QWidget
{
public:
    explicit RowWidget(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    QString text;
};

class Rows final : public WidgetListDelegate
{
public:
    QWidget *create(int, QWidget *parent) override { return new RowWidget(parent); }
    void bind(QWidget *widget, const QModelIndex &index) override
    {
        auto *row = static_cast<RowWidget *>(widget);
        row->text = index.data().toString();
        row->setFixedHeight(index.data(HeightRole).toInt());
    }
    void unbind(QWidget *widget) override { unbound << static_cast<RowWidget *>(widget)->text; }
    QStringList unbound;
};

struct ListFixture
{
    QStandardItemModel model;
    Rows delegate;
    WidgetListView view;

    explicit ListFixture(int rows, int height = 40)
    {
        for (int i = 0; i < rows; ++i)
            model.appendRow(item(u"row%1"_s.arg(i), height));
        view.setModel(&model, KeyRole, KindRole);
        view.setDelegate(&delegate);
        view.setListMargins(QMargins(0, 0, 0, 0));
        view.setRowSpacing(0);
        view.resize(300, 400);
        view.show();
        view.updateNow();
    }
    QWidget *widget(int row) const { return view.widgetFor(u"row%1"_s.arg(row)); }
    // Where a row's widget stands in the viewport.
    int onScreen(int row) const { return widget(row)->y() - view.verticalScrollBar()->value(); }
};

} // namespace

TEST(WidgetListView, BuildsOnlyTheRowsNearTheViewportAndReusesTheirWidgets)
{
    ListFixture f(1000);
    // 400 px in view, 400 more below: 20 rows of 40 px.
    EXPECT_EQ(f.view.builtWidgets().size(), 20);
    EXPECT_EQ(f.view.widget()->height(), 40000);
    const int made = f.view.createdCount();

    f.view.verticalScrollBar()->setValue(f.view.verticalScrollBar()->maximum());
    ASSERT_NE(f.widget(999), nullptr);
    EXPECT_EQ(f.widget(0), nullptr);
    EXPECT_EQ(f.widget(999)->geometry(), QRect(0, 39960, 300, 40));
    EXPECT_LE(f.view.builtWidgets().size(), 20);
    EXPECT_EQ(f.view.createdCount(), made) << "the rows that came took the widgets of the rows that left";

    QWidget *last = f.view.scrollTo(u"row0"_s);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(f.view.verticalScrollBar()->value(), 0);
}

TEST(WidgetListView, AChangeBindsItsRowOnlyAndEveryOtherRowKeepsItsWidgetAndFocus)
{
    ListFixture f(50);
    QWidget *third = f.widget(3);
    QWidget *fifth = f.widget(5);
    fifth->setFocus();
    ASSERT_TRUE(waitUntil([&] { return fifth->hasFocus(); }));
    EXPECT_EQ(f.view.focusedKey(), u"row5"_s);
    const int binds = f.view.bindCount();

    f.model.item(3)->setText(u"changed"_s);
    f.view.updateNow();
    EXPECT_EQ(f.view.bindCount(), binds + 1);
    EXPECT_EQ(f.widget(3), third);
    EXPECT_EQ(static_cast<RowWidget *>(third)->text, u"changed"_s);

    f.model.insertRow(0, item(u"new"_s));
    f.model.removeRow(11);
    f.view.updateNow();
    EXPECT_EQ(f.view.bindCount(), binds + 2) << "only the new row was bound";
    EXPECT_EQ(f.widget(3), third);
    EXPECT_EQ(f.widget(5), fifth);
    EXPECT_EQ(f.widget(5)->y(), 6 * 40);
    EXPECT_TRUE(fifth->hasFocus());
    EXPECT_EQ(f.view.widgetFor(u"row10"_s), nullptr) << "a removed row gives its widget back";

    // Scrolled far away, the focused row keeps its widget.
    f.view.verticalScrollBar()->setValue(f.view.verticalScrollBar()->maximum());
    EXPECT_EQ(f.widget(5), fifth);
    EXPECT_TRUE(fifth->hasFocus());
}

namespace {

// Counts the rows' widgets shown and hidden (not their children's).
class ShowsAndHides final : public QObject
{
public:
    explicit ShowsAndHides(QWidget *content) : _content(content) { qApp->installEventFilter(this); }
    int shows = 0;
    int hides = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched->parent() == _content) {
            shows += event->type() == QEvent::Show ? 1 : 0;
            hides += event->type() == QEvent::Hide ? 1 : 0;
        }
        return false;
    }

private:
    QWidget *_content;
};

} // namespace

// Rows that leave the viewport's neighbourhood keep their widget, shown out of sight, until rows that
// come take it: a list whose rows jump (a group brought to its top) binds the rows that came and
// moves widgets; it hides and shows none, and makes none.
TEST(WidgetListView, RowsThatComeTakeTheWidgetsOfRowsMovedAwayAndNoneIsHiddenOrShown)
{
    ListFixture f(50); // rows of 40 px: 10 in view, 10 more below it
    const int made = f.view.createdCount();
    const int binds = f.view.bindCount();
    ShowsAndHides changes(f.view.widget());

    // Rows 40 to 46 come to the top; rows 13 to 19 go past the rows kept near the view.
    for (int i = 0; i < 7; ++i)
        f.model.insertRow(i, f.model.takeRow(40 + i));
    f.view.updateNow();

    for (int i = 0; i < 7; ++i) {
        ASSERT_NE(f.widget(40 + i), nullptr);
        EXPECT_EQ(f.widget(40 + i)->geometry(), QRect(0, i * 40, 300, 40));
        EXPECT_TRUE(f.widget(40 + i)->isVisible());
    }
    EXPECT_EQ(f.widget(12)->y(), (12 + 7) * 40);
    EXPECT_EQ(f.view.bindCount(), binds + 7);
    EXPECT_EQ(f.view.createdCount(), made);
    EXPECT_EQ(changes.hides, 0);
    EXPECT_EQ(changes.shows, 0);
    // Every widget shown stands at its own row: none is left over another.
    QSet<int> tops;
    for (QWidget *widget : f.view.widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!widget->isVisible())
            continue;
        EXPECT_FALSE(tops.contains(widget->y())) << widget->y();
        tops.insert(widget->y());
    }
}

TEST(WidgetListView, AWidgetThatStopsShowingARowIsUnboundAndOnlyThen)
{
    ListFixture f(50);
    f.model.item(3)->setText(u"changed"_s);
    f.view.updateNow();
    EXPECT_TRUE(f.delegate.unbound.isEmpty()) << "a row bound again still shows its row";

    f.model.removeRow(4);
    f.view.updateNow();
    EXPECT_EQ(f.delegate.unbound, QStringList{u"row4"_s});

    QStringList before;
    for (QWidget *widget : f.view.builtWidgets())
        before << static_cast<RowWidget *>(widget)->text;
    f.delegate.unbound.clear();
    f.view.verticalScrollBar()->setValue(f.view.verticalScrollBar()->maximum());
    QStringList after;
    for (QWidget *widget : f.view.builtWidgets())
        after << static_cast<RowWidget *>(widget)->text;
    QStringList left;
    for (const QString &row : before) {
        if (!after.contains(row))
            left << row;
    }
    ASSERT_FALSE(left.isEmpty());
    left.sort();
    f.delegate.unbound.sort();
    EXPECT_EQ(f.delegate.unbound, left);
}

TEST(WidgetListView, TheFirstRowInViewStaysInPlaceWhenRowsAboveItComeOrGo)
{
    ListFixture f(200);
    f.view.verticalScrollBar()->setValue(100 * 40 + 15);
    f.view.updateNow();
    const int before = f.onScreen(101);
    QWidget *anchor = f.widget(101);
    for (int i = 0; i < 3; ++i)
        f.model.insertRow(0, item(u"new%1"_s.arg(i)));
    f.model.removeRow(50);
    f.view.updateNow();
    EXPECT_EQ(f.widget(101), anchor);
    EXPECT_EQ(f.onScreen(101), before);

    // At the top, the list stays at its top and shows what came.
    f.view.scrollToTop();
    f.model.insertRow(0, item(u"newest"_s));
    f.view.updateNow();
    EXPECT_EQ(f.view.verticalScrollBar()->value(), 0);
    ASSERT_NE(f.view.widgetFor(u"newest"_s), nullptr);
    EXPECT_EQ(f.view.widgetFor(u"newest"_s)->y(), 0);
}

TEST(WidgetListView, RowsOfEveryHeightStandOneUnderTheOtherWithTheirSpacing)
{
    QStandardItemModel model;
    for (int i = 0; i < 30; ++i)
        model.appendRow(item(u"row%1"_s.arg(i), i % 3 == 0 ? 90 : 40));
    Rows delegate;
    WidgetListView view;
    view.setModel(&model, KeyRole, KindRole);
    view.setDelegate(&delegate);
    view.setListMargins(QMargins(12, 8, 12, 8));
    view.setRowSpacing(6);
    view.resize(300, 2000);
    view.show();
    view.updateNow();
    const QList<QWidget *> built = view.builtWidgets();
    ASSERT_EQ(built.size(), 30);
    int y = 8;
    for (int i = 0; i < built.size(); ++i) {
        EXPECT_EQ(built[i]->geometry(), QRect(12, y, view.viewport()->width() - 24, i % 3 == 0 ? 90 : 40)) << i;
        y += built[i]->height() + 6;
    }
    EXPECT_EQ(view.widget()->height(), y - 6 + 8);
}

// The rows in view are drawn first; those within a screen of it come as the loop turns after.
TEST(WidgetListView, RowsInViewComeFirstAndTheirNeighboursNext)
{
    QStandardItemModel model;
    for (int i = 0; i < 1000; ++i)
        model.appendRow(item(u"row%1"_s.arg(i)));
    Rows delegate;
    WidgetListView view;
    view.setListMargins(QMargins(0, 0, 0, 0));
    view.setRowSpacing(0);
    view.resize(300, 400);
    view.show();
    view.setModel(&model, KeyRole, KindRole);
    view.setDelegate(&delegate);
    QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
    EXPECT_EQ(view.builtWidgets().size(), 10);
    QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
    EXPECT_EQ(view.builtWidgets().size(), 20);
}

namespace {

// A row as a card builds it: its text in a layout of its own inside the row's.
class CardRow final : public QWidget
{
public:
    explicit CardRow(QWidget *parent) : QWidget(parent)
    {
        auto *outer = new QVBoxLayout(this);
        auto *texts = new QVBoxLayout();
        title = new QLabel(this);
        title->setWordWrap(true);
        texts->addWidget(title);
        outer->addLayout(texts);
    }
    QLabel *title;
};

class CardRows final : public WidgetListDelegate
{
public:
    QWidget *create(int, QWidget *parent) override { return new CardRow(parent); }
    void bind(QWidget *widget, const QModelIndex &index) override
    {
        static_cast<CardRow *>(widget)->title->setText(index.data().toString());
    }
    void unbind(QWidget *) override {}
};

} // namespace

// A changed row whose text now wraps is as high as its new text at once, not as its old one.
TEST(WidgetListView, AChangedRowIsMeasuredForItsNewContentAtOnce)
{
    QStandardItemModel model;
    model.appendRow(item(u"row0"_s));
    model.appendRow(item(u"row1"_s));
    model.item(0)->setText(u"Table 5"_s);
    model.item(1)->setText(u"Table 6"_s);
    CardRows delegate;
    WidgetListView view;
    view.setModel(&model, KeyRole, KindRole);
    view.setDelegate(&delegate);
    view.setRowSpacing(6);
    view.resize(200, 600);
    view.show();
    view.updateNow();
    QApplication::processEvents();
    QWidget *first = view.widgetFor(u"row0"_s);
    ASSERT_NE(first, nullptr);
    const int oneLine = first->height();

    model.item(0)->setText(u"Terrasse côté jardin, grande table familiale, au fond à gauche"_s);
    view.updateNow();
    const int measured = first->height();
    QApplication::processEvents();
    EXPECT_GT(measured, oneLine);
    EXPECT_EQ(measured, first->heightForWidth(first->width()));
    EXPECT_EQ(view.widgetFor(u"row1"_s)->y(), first->y() + measured + 6)
        << "the row below moved down by the new height";
}

// A row built beside the view (within a screen of it) that changes while out of sight stands at its
// new height, not at an estimate its widget would overflow.
TEST(WidgetListView, ARowChangedBesideTheViewIsPlacedAtItsNewHeight)
{
    ListFixture f(20);
    // The scroll bar the rows call for has come, and the rows near the view are built.
    QApplication::processEvents();
    f.view.updateNow();
    ASSERT_NE(f.widget(15), nullptr) << "built beside the view";
    f.model.item(15)->setData(90, HeightRole);
    // The pass that follows a change builds and places the rows in view.
    QCoreApplication::sendPostedEvents(&f.view, QEvent::MetaCall);
    ASSERT_NE(f.widget(15), nullptr);
    EXPECT_EQ(f.widget(15)->height(), 90);
    EXPECT_EQ(f.widget(16)->y(), f.widget(15)->y() + 90);
}
