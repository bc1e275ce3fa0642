/*
 * Opens dialogs over a shown main window and checks how they answer, how they turn with the layout
 * direction, and how they shut off what lies behind them. Most tests share a fixture whose window
 * holds one pushed page: a test starts a dialog as a task, acts on it with simulated clicks, keys
 * or accessibility calls, then awaits the task for its answer. The act that closes the dialog has
 * to come before the await. Where a dialog or button is looked up by name in a loop, deferred
 * deletes are flushed first so that a closed dialog is not found again.
 */
#include "support/accessibility_driver.h"
#include "support/await.h"
#include "support/fake_prompter.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/info_dialog.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_prompter.h"
#include "ui/kit/pick_dialog.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/tap_frame.h"

#include <QFrame>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {
// Counts retranslations, so a test can tell that each switch of direction reaches the page exactly
// once.
class CountingPage final : public Page
{
public:
    // A running total that is not reset between switches: 1 after the first, 2 after the second.
    int retranslations = 0;
    void retranslate() override { ++retranslations; }
};

// Builds a fresh 800x600 window with its page for each test, since gtest makes a new fixture
// object per test; no open dialog carries over.
class OverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
        page = new CountingPage;
        window.navigator()->push(page);
    }
    // The layout direction belongs to the whole application, so a test that stops early while
    // right to left would otherwise pass that on to the next one.
    void TearDown() override { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }

public:
    // Null when no dialog is open. These helpers are public because the case tables call them
    // through an OverlayTest reference, which a derived test class could not do with protected
    // members.
    OverlayDialog *openDialog() { return window.findChild<OverlayDialog *>(u"overlayScrim"_qs); }
    // Relies on the dialog covering the whole window and on its panel staying clear of the top
    // left corner, so that (3, 3) hits the scrim.
    void tapScrim(OverlayDialog *dialog) { QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3)); }
    void click(const char *name)
    {
        // A failed ASSERT leaves this helper alone, not the calling test, which goes on and fails
        // again further down.
        auto *button = window.findChild<QPushButton *>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    MainWindow window;
    CountingPage *page = nullptr;
};

// With dismissible false, neither a tap on the scrim nor Escape may close the dialog.
ConfirmRequest question(bool dismissible = true)
{
    return ConfirmRequest{u"Passer hors ligne"_qs, u"Passer la caisse hors ligne ?"_qs,
                          u"Valider"_qs, u"Annuler"_qs, dismissible};
}
} // namespace

// Goes through four ways of closing the same question; anything but the confirm button has to
// count as a no.
TEST_F(OverlayTest, ConfirmAnswersTrueOnlyForTheConfirmButton)
{
    struct Case {
        const char *what;
        std::function<void(OverlayTest &)> act;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"confirm", [](OverlayTest &t) { t.click("confirmButton"); }, true},
        {"cancel", [](OverlayTest &t) { t.click("cancelButton"); }, false},
        {"tap outside", [](OverlayTest &t) { t.tapScrim(t.openDialog()); }, false},
        {"escape", [](OverlayTest &t) { QTest::keyClick(t.openDialog(), Qt::Key_Escape); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The call returns while the dialog is still open, so the task is kept and awaited after
        // the act.
        auto task = ConfirmDialog::ask(page, question());
        OverlayDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->geometry(), window.rect()) << "the scrim covers the whole window";
        c.act(*this);
        EXPECT_EQ(await(std::move(task)), c.expected);
        // deleteLater waits for an event loop to deliver it. Without this flush the closed dialog
        // could still be found by the next line and by the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(openDialog(), nullptr) << "the dialog deletes itself";
    }
}

TEST_F(OverlayTest, TapsInsideThePanelOrOnABlockingScrimKeepTheDialogOpen)
{
    // Built by hand rather than through ask, so that the test holds the dialog and can change its
    // dismissible setting while it is open.
    auto *dialog = new ConfirmDialog(page, question(/*dismissible=*/false));
    auto task = showOverlay(dialog);
    tapScrim(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::mouseClick(dialog->panel(), Qt::LeftButton, {}, QPoint(2, 2));
    // Lets a close that was queued rather than done at once take effect before the dialog is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isOpen());

    // Qt hands a mouse press that a label ignores up to its parents. With the scrim now
    // dismissible, a click on the message would close the dialog if the panel let it through.
    dialog->setDismissible(true);
    QTest::mouseClick(dialog->messageLabel(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isOpen()) << "the panel is not the scrim";
    click("confirmButton");
    EXPECT_EQ(await(std::move(task)), OverlayDialog::Accepted);
}

TEST_F(OverlayTest, InformAndPickAnswerFromTheirButtons)
{
    // The markup in the message must show as typed, hence the check for plain text; the final
    // false makes the dialog ignore the tap on the scrim below.
    auto notice = InfoDialog::inform(page, InfoRequest{u"Session reprise"_qs, u"<b>x</b>"_qs,
                                                       u"Valider"_qs, false});
    ASSERT_NE(openDialog(), nullptr);
    auto *message = openDialog()->findChild<QLabel *>(u"overlayMessage"_qs);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    tapScrim(openDialog());
    EXPECT_TRUE(openDialog()->isOpen());
    click("okButton");
    await(std::move(notice));

    struct Case {
        const char *what;
        PickRequest request;
        std::vector<const char *> clicks;
        // Empty stands for a cancelled pick, which differs from picking row 0.
        std::optional<int> expected;
    };
    const QStringList codes{u"FR"_qs, u"AR"_qs, u"EN"_qs, u"ES"_qs};
    // The number after the codes is the row chosen at opening. Rows count from 0, so saving at
    // once answers 0 and tapping pickOption_1 first answers 1. With -1 and no button labels, the
    // tap itself answers: pickOption_3 gives 3.
    const std::vector<Case> cases = {
        {"save without touching a row", {u"Langue"_qs, codes, 0, u"Enregistrer"_qs, u"Annuler"_qs},
         {"confirmButton"}, 0},
        {"pick then save", {u"Langue"_qs, codes, 0, u"Enregistrer"_qs, u"Annuler"_qs},
         {"pickOption_1", "confirmButton"}, 1},
        {"pick then cancel", {u"Langue"_qs, codes, 0, u"Enregistrer"_qs, u"Annuler"_qs},
         {"pickOption_1", "cancelButton"}, std::nullopt},
        {"answer on tap", {u"Table"_qs, codes, -1, {}, {}}, {"pickOption_3"}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OverlayPrompter prompter(page);
        auto task = prompter.pick(c.request);
        for (const char *name : c.clicks)
            click(name);
        EXPECT_EQ(await(std::move(task)), c.expected);
        // The next case looks its buttons up by the same names, so the closed dialog has to be
        // gone before it starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(OverlayTest, DialogsFollowTheDirectionAndLanguageOfTheApplication)
{
    auto *dialog = new ConfirmDialog(page, question());
    auto task = showOverlay(dialog);
    EXPECT_EQ(dialog->layoutDirection(), Qt::LeftToRight);

    // One call has to reach the window, the page, the dialog already open and the button inside
    // it.
    LanguageDirection::apply(Qt::RightToLeft);
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(page->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(dialog->confirmButton()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(page->retranslations, 1);
    // Right to left puts the confirm button at the left of the cancel button.
    QCoreApplication::processEvents();
    EXPECT_LT(dialog->confirmButton()->x(), dialog->cancelButton()->x());

    LanguageDirection::apply(Qt::LeftToRight);
    EXPECT_EQ(dialog->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(page->retranslations, 2);
    dialog->reject();
    EXPECT_EQ(await(std::move(task)), OverlayDialog::Rejected);

    // A window that itself chose right to left passes it on to a dialog opened later.
    window.setLayoutDirection(Qt::RightToLeft);
    // The application is left to right again by now, so a right to left dialog can have its
    // direction from the window alone.
    auto *later = new ConfirmDialog(page, question());
    auto second = showOverlay(later);
    EXPECT_EQ(later->layoutDirection(), Qt::RightToLeft);
    later->accept();
    EXPECT_EQ(await(std::move(second)), OverlayDialog::Accepted);
}

// Staff and assistive tools alike deal with the dialog alone while it is open: the order details
// open, a card's "Encaisser" behind them must not open the payment.
TEST_F(OverlayTest, AnOpenDialogIsAModalDialogAndNothingBehindItAnswers)
{
    auto *column = new QVBoxLayout(page);
    auto *settle = new QPushButton(u"Encaisser"_qs, page);
    auto *card = new TapFrame(page);
    card->setAccessibleName(u"Table 4"_qs);
    card->setMinimumHeight(60);
    auto *field = new QLineEdit(page);
    field->setAccessibleName(u"Recherche"_qs);
    column->addWidget(settle);
    column->addWidget(card);
    column->addWidget(field);
    column->addStretch(1);
    int settles = 0;
    int taps = 0;
    QObject::connect(settle, &QPushButton::clicked, [&] { ++settles; });
    QObject::connect(card, &TapFrame::tapped, [&] { ++taps; });
    // Qt gives keyboard focus to widgets of the active window, so without this the focus checks
    // could not hold.
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    // Proves that the field can take the focus, so that its refusal further down is the dialog's
    // doing.
    field->setFocus();
    ASSERT_TRUE(field->hasFocus()) << "the field takes the focus while nothing covers it";

    auto *dialog = new OverlayDialog(page);
    dialog->setTitle(u"Commande #12"_qs);
    dialog->setDismissible(false);
    QPushButton *print = dialog->addActionButton(u"Imprimer"_qs, Buttons::Variant::Text, u"printButton"_qs);
    auto *note = new QLineEdit(dialog->panel());
    dialog->contentLayout()->addWidget(note);
    int prints = 0;
    QObject::connect(print, &QPushButton::clicked, [&] { ++prints; });
    auto shown = showOverlay(dialog);
    QCoreApplication::processEvents();

    QAccessibleInterface *panel = accessibility::modalDialog(&window);
    ASSERT_NE(panel, nullptr) << "the dialog is exposed as a modal dialog";
    EXPECT_EQ(panel->text(QAccessible::Name), u"Commande #12"_qs);
    EXPECT_TRUE(accessibility::texts(dialog->panel()).contains(u"Imprimer"_qs)) << "its contents are read inside it";
    EXPECT_TRUE(accessibility::press(accessibility::find(&window, u"Imprimer"_qs, QAccessible::Button)));
    EXPECT_EQ(prints, 1) << "the dialog's own controls answer";

    // Both stay findable behind the dialog, yet they must offer no action and report themselves
    // disabled.
    for (const QString &name : {u"Encaisser"_qs, u"Table 4"_qs}) {
        SCOPED_TRACE(name.toStdString());
        QAccessibleInterface *behind = accessibility::find(&window, name, QAccessible::Button);
        ASSERT_NE(behind, nullptr);
        EXPECT_TRUE(accessibility::actions(behind).isEmpty());
        EXPECT_TRUE(behind->state().disabled);
        // A tool that acts without asking first is refused too.
        behind->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        behind->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    }
    // Asks which widget lies on top at the button's centre and clicks that, as a finger would.
    // Clicking the button directly would bypass the scrim.
    const QPoint onSettle = settle->mapTo(&window, settle->rect().center());
    QWidget *hit = window.childAt(onSettle);
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window, onSettle));
    EXPECT_EQ(settles, 0);
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(dialog->isOpen()) << "a scrim that does not dismiss keeps the dialog";

    // Keys stay in the dialog too: the tab key goes round its controls, and a control behind that
    // is handed the focus gives it back.
    note->setFocus();
    // The test put two focusable controls in the panel, a button and a field, so four tabs run
    // past the last one and start again.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == dialog)
            << "tab " << i << " went to " << QApplication::focusWidget();
    }
    field->setFocus();
    EXPECT_FALSE(field->hasFocus());

    // Once the dialog is closed the same two controls answer. Counts of exactly 1 also show that
    // the refused attempts were not kept for later.
    dialog->done(OverlayDialog::Accepted);
    EXPECT_EQ(await(std::move(shown)), OverlayDialog::Accepted);
    EXPECT_TRUE(accessibility::press(accessibility::find(&window, u"Encaisser"_qs, QAccessible::Button)));
    EXPECT_TRUE(accessibility::press(accessibility::find(&window, u"Table 4"_qs, QAccessible::Button)));
    EXPECT_EQ(settles, 1);
    EXPECT_EQ(taps, 1);
}

// A dialog over a dialog covers the first one; a notice shown over a dialog is not covered.
TEST_F(OverlayTest, OnlyTheTopmostDialogAnswers)
{
    auto *first = new OverlayDialog(page);
    QPushButton *firstButton = first->addActionButton(u"Diviser"_qs, Buttons::Variant::Text);
    auto one = showOverlay(first);
    auto *second = new OverlayDialog(page);
    QPushButton *secondButton = second->addActionButton(u"Valider"_qs, Buttons::Variant::Filled);
    auto two = showOverlay(second);
    // An hour keeps the notice up for the whole test.
    window.messenger()->showSnackBar(u"Talon créé."_qs, std::chrono::hours(1));
    QWidget *notice = window.messenger()->current();
    ASSERT_NE(notice, nullptr);

    EXPECT_TRUE(OverlayDialog::covers(firstButton));
    EXPECT_TRUE(OverlayDialog::covers(page));
    EXPECT_FALSE(OverlayDialog::covers(secondButton));
    EXPECT_FALSE(OverlayDialog::covers(notice));
    second->reject();
    EXPECT_EQ(await(std::move(two)), OverlayDialog::Rejected);
    // Closing the upper dialog frees the lower one, while the page stays covered until that one
    // closes too.
    EXPECT_FALSE(OverlayDialog::covers(firstButton));
    EXPECT_TRUE(OverlayDialog::covers(page));
    first->reject();
    EXPECT_EQ(await(std::move(one)), OverlayDialog::Rejected);
    EXPECT_FALSE(OverlayDialog::covers(page));
}

// One confirm and one pick answer are scripted but each is asked twice: the first call gets the
// script, the second falls back to false or to no pick.
TEST(FakePrompterTest, AnswersFromItsScriptAndRecordsTheQuestions)
{
    FakePrompter prompter;
    prompter.confirmAnswers = {true};
    prompter.pickAnswers = {2};
    Prompter &asked = prompter;
    EXPECT_TRUE(await(asked.confirm(ConfirmRequest{u"a"_qs, {}, {}, {}, true})));
    EXPECT_FALSE(await(asked.confirm(ConfirmRequest{u"b"_qs, {}, {}, {}, true})));
    EXPECT_EQ(await(asked.pick(PickRequest{})), 2);
    EXPECT_EQ(await(asked.pick(PickRequest{})), std::nullopt);
    ASSERT_EQ(prompter.confirms.size(), 2u);
    EXPECT_EQ(prompter.confirms[1].title, u"b"_qs);
}
