/*
 * Drives the on-screen keyboard that FieldKeyboard gives to attached line edits, with real mouse
 * clicks on fields and keys, first on pages and then in dialogs. Two rigs build a shown, active
 * window with attached fields; the tests then tap a field, ask keyboardOf() for its keys, tap
 * those by name and read the field back. On a page the keys come with a tap and go with a tap
 * elsewhere, with enter or with a change of page. In a dialog they are opened before the dialog
 * is, and stay while its fields take turns. Geometry is compared in global coordinates, after the
 * window is active or events have run.
 */
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/page.h"
#include "ui/widgets/field_keyboard.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The key a finger (or an assistive tool) finds by the text it shows.
QPushButton *key(QWidget *keyboard, const QString &name)
{
    // Hidden buttons are passed over, so a null result means that the key is not on show, even if
    // a button of that name exists on another layer. The tests use this to tell which layer is up.
    for (QPushButton *button : keyboard->findChildren<QPushButton *>()) {
        if (button->accessibleName() == name && button->isVisible())
            return button;
    }
    return nullptr;
}

void tap(QWidget *keyboard, const QStringList &names)
{
    for (const QString &name : names) {
        QPushButton *button = key(keyboard, name);
        // A failed ASSERT leaves only this helper: the remaining names are not tapped, but the
        // calling test goes on unless it checks for a fatal failure itself.
        ASSERT_NE(button, nullptr) << "no key " << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

QRect globalRect(const QWidget *widget)
{
    // Global coordinates let widgets with different parents be compared. QRect counts its last
    // pixel as inside, so bottom() is top() + height() - 1.
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

// A settings-like page: a long form in a scrolled area whose fields lie far down.
struct PageRig
{
    MainWindow window;
    Page *page = new Page;
    QScrollArea *scroll = new QScrollArea(page);
    QLineEdit *host = new QLineEdit;
    QLineEdit *port = new QLineEdit;
    QPushButton *save = new QPushButton(u"Enregistrer"_s);

    PageRig()
    {
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
        auto *form = new QWidget;
        auto *column = new QVBoxLayout(form);
        // Pushes the fields at least 480 pixels down in a window 600 high, so that keeping them in
        // sight is a real demand once the keyboard takes height from the page.
        column->addSpacing(480);
        column->addWidget(host);
        column->addWidget(port);
        column->addWidget(save);
        scroll->setWidget(form);
        scroll->setWidgetResizable(true);
        // Takes at most three digits, so a fourth one makes the text invalid and must be refused.
        port->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,3}"_s), port));
        FieldKeyboard::attach(host);
        FieldKeyboard::attach(port, FieldKeyboard::Keys::Digits);
        window.resize(800, 600);
        window.navigator()->push(page);
        window.show();
        // EXPECT and not ASSERT: the fatal form returns a value expression, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    [[nodiscard]] bool inSight(const QWidget *field) const
    {
        // The whole field has to lie within the viewport; one that is partly scrolled out does not
        // count.
        return globalRect(scroll->viewport()).contains(globalRect(field));
    }
};

struct DialogRig
{
    MainWindow window;
    OverlayDialog *dialog = nullptr;
    QLineEdit *cash = nullptr;
    QLineEdit *note = nullptr;

    explicit DialogRig(QSize size)
    {
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        dialog = new OverlayDialog(&window);
        cash = new QLineEdit(dialog->panel());
        note = new QLineEdit(dialog->panel());
        // Gives the note a limit that typing can run into: the fifth character has to be dropped.
        note->setMaxLength(4);
        dialog->contentLayout()->addWidget(cash);
        dialog->contentLayout()->addWidget(note);
        dialog->addButton(u"Valider"_s, Buttons::Variant::Filled, OverlayDialog::Accepted);
        FieldKeyboard::attach(cash, FieldKeyboard::Keys::Decimal);
        FieldKeyboard::attach(note);
        // The keyboard is asked for before the dialog opens, so the keys are part of it from its
        // first display. The events processed at the end let the layout settle before a test reads
        // any geometry.
        FieldKeyboard::open(cash);
        dialog->open();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(FieldKeyboard, ATappedFieldOfAPageGetsKeysDockedUnderThePageUntilATapElsewhere)
{
    PageRig rig;
    EXPECT_EQ(FieldKeyboard::keyboardOf(rig.host), nullptr);
    // Taken before any keys are shown; the page must shrink from this height by exactly the
    // keyboard's own and come back to it at the end.
    const int fullHeight = rig.page->height();

    QTest::mouseClick(rig.host, Qt::LeftButton);
    QWidget *keyboard = FieldKeyboard::keyboardOf(rig.host);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(rig.inSight(rig.host)) << "in sight as soon as the keys are";
    // Docked at the bottom of the window; the page gives up that height rather than being covered.
    EXPECT_EQ(globalRect(keyboard).bottom(), globalRect(&rig.window).bottom());
    EXPECT_EQ(rig.page->height(), fullHeight - keyboard->height());
    EXPECT_LE(globalRect(rig.page).bottom(), globalRect(keyboard).top());
    // The field typed into is marked, and assistive tools follow it.
    EXPECT_TRUE(FieldKeyboard::isTarget(rig.host));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(rig.host)->state().focused);

    // QLineEdit emits textEdited for edits made as a user would, not for setText(), so the count
    // shows that each key edits the field like typing does.
    QSignalSpy edited(rig.host, &QLineEdit::textEdited);
    tap(keyboard, {u"a"_s, u"z"_s});
    EXPECT_EQ(rig.host->text(), u"az"_s);
    EXPECT_EQ(edited.count(), 2);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(rig.host)->state().focused) << "a key keeps the focus on the field";

    // Another field of the page: the same keyboard moves there, with its digit keys.
    QTest::mouseClick(rig.port, Qt::LeftButton);
    ASSERT_EQ(FieldKeyboard::keyboardOf(rig.port), keyboard);
    // The keyboard serves one field at a time: moving it to the port takes it from the host, mark
    // included.
    EXPECT_EQ(FieldKeyboard::keyboardOf(rig.host), nullptr);
    EXPECT_FALSE(FieldKeyboard::isTarget(rig.host));
    EXPECT_EQ(key(keyboard, u"a"_s), nullptr);
    // The validator lets 9, 91 and 910 through and refuses 9100, so the last tap changes nothing.
    tap(keyboard, {u"9"_s, u"1"_s, u"0"_s, u"0"_s});
    EXPECT_EQ(rig.port->text(), u"910"_s) << "the field's own rules hold for its keys";

    // A tap on anything else of the page closes it and gives the page its height back.
    QTest::mouseClick(rig.save, Qt::LeftButton);
    EXPECT_EQ(FieldKeyboard::keyboardOf(rig.port), nullptr);
    // The pointer taken at the start is still read here, so closing must hide the keyboard and not
    // delete it on the spot.
    EXPECT_FALSE(keyboard->isVisible());
    EXPECT_FALSE(FieldKeyboard::isTarget(rig.port));
    EXPECT_EQ(rig.page->height(), fullHeight);
}

TEST(FieldKeyboard, EnterIsTheFieldsOwnAndPutsTheKeysAway)
{
    PageRig rig;
    // Enter has to reach the field as its own returnPressed, once, and add nothing to the text:
    // after "o" and enter the field still holds "o".
    QSignalSpy entered(rig.host, &QLineEdit::returnPressed);
    QTest::mouseClick(rig.host, Qt::LeftButton);
    QWidget *keyboard = FieldKeyboard::keyboardOf(rig.host);
    ASSERT_NE(keyboard, nullptr);
    tap(keyboard, {u"o"_s, u"⏎"_s});
    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(rig.host->text(), u"o"_s);
    EXPECT_EQ(FieldKeyboard::keyboardOf(rig.host), nullptr);

    // Leaving the page takes its keyboard away too.
    QTest::mouseClick(rig.host, Qt::LeftButton);
    ASSERT_NE(FieldKeyboard::keyboardOf(rig.host), nullptr);
    rig.window.navigator()->push(new Page);
    EXPECT_EQ(FieldKeyboard::keyboardOf(rig.host), nullptr);
    EXPECT_FALSE(keyboard->isVisible());
}

TEST(FieldKeyboard, ADialogShowsItsKeysFromTheStartBesideOrUnderItsFieldsAndNothingMoves)
{
    struct Case
    {
        const char *what;
        QSize size;
        bool beside;
    };
    // The wide window leaves room for the keys to the right of the fields, the tall one puts them
    // below.
    const Case cases[] = {{"landscape", {1366, 768}, true}, {"portrait", {768, 1366}, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DialogRig rig(c.size);
        QWidget *keyboard = FieldKeyboard::keyboardOf(rig.cash);
        ASSERT_NE(keyboard, nullptr);
        EXPECT_TRUE(keyboard->isVisible());
        EXPECT_TRUE(FieldKeyboard::isTarget(rig.cash));
        EXPECT_TRUE(rig.cash->hasFocus());
        // Uniting both fields makes the keys clear the two of them, not just the one being typed
        // into.
        const QRect fields = globalRect(rig.cash).united(globalRect(rig.note));
        const QRect keys = globalRect(keyboard);
        if (c.beside)
            EXPECT_GT(keys.left(), fields.right());
        else
            EXPECT_GT(keys.top(), fields.bottom());
        EXPECT_TRUE(globalRect(rig.dialog->panel()).contains(keys));

        tap(keyboard, {u"1"_s, u"2"_s, u"."_s, u"5"_s});
        EXPECT_EQ(rig.cash->text(), u"12.5"_s);
        EXPECT_TRUE(rig.cash->hasFocus()) << "a key keeps the focus on the field, not the dialog";

        // Recorded before the keys change from decimal to letters: the panel must have the same
        // place and size for either set.
        const QRect panel = globalRect(rig.dialog->panel());
        QTest::mouseClick(rig.note, Qt::LeftButton);
        ASSERT_EQ(FieldKeyboard::keyboardOf(rig.note), keyboard);
        EXPECT_FALSE(FieldKeyboard::isTarget(rig.cash));
        EXPECT_EQ(globalRect(rig.dialog->panel()), panel) << "the dialog does not jump";
        // Five letters against a maximum length of 4: the "s" is refused and "note" remains.
        tap(keyboard, {u"n"_s, u"o"_s, u"t"_s, u"e"_s, u"s"_s});
        EXPECT_EQ(rig.note->text(), u"note"_s);
        // A tap inside the dialog keeps its keys.
        QTest::mouseClick(rig.dialog->panel(), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(FieldKeyboard::keyboardOf(rig.note), keyboard);
    }
}

TEST(FieldKeyboard, EachFieldOpensOnItsLettersWhateverLayerTheLastOneWasLeftOn)
{
    // Two searches of a page, a field of the next page and two fields of a dialog.
    MainWindow window;
    window.resize(1024, 768);
    auto *page = new Page;
    auto *orders = new QLineEdit;
    auto *journal = new QLineEdit;
    auto *elsewhere = new QPushButton(u"Filtrer"_s);
    auto *column = new QVBoxLayout(page);
    // The casts give the braced list a single element type, without which the loop's range cannot
    // be deduced.
    for (QWidget *widget : {static_cast<QWidget *>(orders), static_cast<QWidget *>(journal),
                            static_cast<QWidget *>(elsewhere)})
        column->addWidget(widget);
    column->addStretch(1);
    FieldKeyboard::attach(orders);
    FieldKeyboard::attach(journal);
    window.navigator()->push(page);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const auto onLetters = [](QWidget *field) {
        QWidget *keyboard = FieldKeyboard::keyboardOf(field);
        // Three signs together: a lower-case "a" rules out shift, "123" is the key that leads to
        // the digits, and "ABC", the way back from them, must not be on show.
        return keyboard && key(keyboard, u"a"_s) && key(keyboard, u"123"_s) && !key(keyboard, u"ABC"_s);
    };
    // Leaves the keyboard of field on its digits and symbols, with something typed there.
    const auto typeDigits = [&](QWidget *field) {
        FieldKeyboard::open(field);
        QWidget *keyboard = FieldKeyboard::keyboardOf(field);
        ASSERT_NE(keyboard, nullptr);
        // "123" changes the layer and types nothing; only 4 and 2 reach the field. The "ABC" key
        // checked next proves that the digits are still up when the lambda ends.
        tap(keyboard, {u"123"_s, u"4"_s, u"2"_s});
        ASSERT_NE(key(keyboard, u"ABC"_s), nullptr);
    };

    struct Case
    {
        const char *what;
        std::function<QWidget *()> next; // leaves the first field and gives the one tapped next
    };
    const Case cases[] = {
        {"another search of the page", [&] { return journal; }},
        {"the same field once its keys were put away",
         [&] {
             QTest::mouseClick(elsewhere, Qt::LeftButton);
             EXPECT_EQ(FieldKeyboard::keyboardOf(orders), nullptr);
             return orders;
         }},
        {"a field of the next page",
         [&] {
             auto *next = new Page;
             auto *address = new QLineEdit(next);
             (new QVBoxLayout(next))->addWidget(address);
             FieldKeyboard::attach(address);
             window.navigator()->push(next);
             return address;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        typeDigits(orders);
        // An ASSERT that fails in typeDigits leaves only the lambda, so the test has to stop
        // itself here.
        if (::testing::Test::HasFatalFailure())
            return;
        QWidget *next = c.next();
        QTest::mouseClick(next, Qt::LeftButton);
        EXPECT_TRUE(onLetters(next));
        // Only the last case pushes a page; popping it brings back the page of the first field.
        if (window.navigator()->depth() > 1)
            window.navigator()->pop();
    }
    // Each of the three cases types 42 into the first field, and none of the taps between them
    // adds a character.
    EXPECT_EQ(orders->text(), u"424242"_s);

    // In a dialog the keys stay between its fields; each field still opens on its letters.
    auto *dialog = new OverlayDialog(&window);
    auto *name = new QLineEdit(dialog->panel());
    auto *address = new QLineEdit(dialog->panel());
    dialog->contentLayout()->addWidget(name);
    dialog->contentLayout()->addWidget(address);
    dialog->addButton(u"Valider"_s, Buttons::Variant::Filled, OverlayDialog::Accepted);
    FieldKeyboard::attach(name);
    FieldKeyboard::attach(address);
    FieldKeyboard::open(name);
    dialog->open();
    QCoreApplication::processEvents();
    typeDigits(name);
    QTest::mouseClick(address, Qt::LeftButton);
    EXPECT_TRUE(onLetters(address));
    // Shift turns "a" into "A", so onLetters() on the other field would fail if the shift were
    // carried over.
    tap(FieldKeyboard::keyboardOf(address), {u"⇧"_s});
    QTest::mouseClick(name, Qt::LeftButton);
    EXPECT_TRUE(onLetters(name)) << "nor with its shift on";
    EXPECT_EQ(name->text(), u"42"_s);
}
