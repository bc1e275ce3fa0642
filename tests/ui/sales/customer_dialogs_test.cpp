// ctest-parts: 4
#include "data/local/customer_repository.h"
#include "demo/restaurant_catalogue.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/io_wait.h"
#include "support/picture_colours.h"
#include "support/notice_taps.h"
#include "support/printer_notice.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/theme.h"
#include "ui/sales/customer_dialog.h"
#include "till/customer_lookup.h"
#include "till/customer_profile.h"
#include "ui/sales/customer_profile_summary.h"
#include "ui/sales/delivery_dialog.h"
#include "ui/sales/keyboard_mode_button.h"
#include "ui/sales/phone_directory_dialog.h"
#include "ui/sales/phone_directory_model.h"
#include "ui/sales/tap_row.h"
#include "ui/widgets/keyboard_keys.h"
#include "ui/widgets/mini_keyboard.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A shown host widget with a main window attached, over a back office whose customer search and
// recent numbers a test decides by assigning serverCustomers and recent. Assign them before the
// dialog that asks is opened: the routes read them when a request arrives, not when the fixture is
// built.
struct DialogFixture : ShellFixture
{
    // The base is complete before members are initialised, so the container can be made here and
    // is ready for the constructor body and for each test.
    ServiceContainer &services = makeServices();
    QWidget host;
    MainWindow *window = nullptr;
    // Members go in reverse order of declaration, so these two arrays are destroyed while host,
    // and a dialog still inside its window, exist.
    Json serverCustomers = Json::array();
    Json recent = Json::array();

    DialogFixture()
    {
        // The query is not looked at: whatever phone is asked for, the answer is the customers the
        // test has set. A test that needs an empty result leaves the array empty.
        backOffice.setRoute("GET", u"/customers/search"_s, [this](const RecordedRequest &, const auto &) {
            return FakeReply::json({{"customers", serverCustomers}});
        });
        backOffice.setRoute("GET", u"/phone-numbers/recent"_s, [this](const RecordedRequest &, const auto &) {
            return FakeReply::json({{"numbers", recent}});
        });
        host.resize(1366, 768);
        window = MainWindow::attachTo(&host);
        host.show();
    }

    // The routes read this fixture's members, which go before the back office does: a request a
    // closed dialog left under way must not reach them.
    ~DialogFixture()
    {
        // Setting a route again for the same method and path puts the new handler in place of the
        // one that captured this fixture. The new handlers capture nothing, so a late request can
        // still be answered.
        for (const QString &path : {u"/customers/search"_s, u"/phone-numbers/recent"_s}) {
            backOffice.setRoute("GET", path, [](const RecordedRequest &, const auto &) {
                return FakeReply::json(Json::object());
            });
        }
    }

    // Counts requests that reached the back office, which lags behind a look-up that has just
    // begun. Tests that must prove no look-up began also watch CustomerLookup::started.
    int searches() const { return backOffice.requestsTo("GET", u"/customers/search"_s).size(); }
    int recentRequests() const { return backOffice.requestsTo("GET", u"/phone-numbers/recent"_s).size(); }

    // Types the way staff do, with clicks on the built-in keyboard, so the tests cover the path
    // from key to field. The click on the field is what brings the keyboard up. Call it on an open
    // dialog whose built-in keyboard is in use; a failed ASSERT leaves this helper but not the
    // calling test.
    static void type(CustomerFormDialog *dialog, CustomerFormDialog::Field field, const QString &text)
    {
        QLineEdit *edit = dialog->field(field);
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->end(false); // a tap places the caret where it lands; type at the end
        auto *keyboard = dialog->findChild<MiniKeyboard *>(u"miniKeyboard"_s);
        ASSERT_TRUE(keyboard && keyboard->isVisible());
        for (const QChar c : text) {
            // A key is found by the object name made from its character, so the text may hold just
            // characters that have a key on the layout the field brings up. Nothing here presses
            // shift or changes to the symbols.
            auto *key = keyboard->findChild<QWidget *>(KeyboardKeys::objectNameFor(QString(c)));
            ASSERT_TRUE(key) << qPrintable(QString(c));
            QTest::mouseClick(key, Qt::LeftButton);
        }
    }
};

// The two dialogs that share the form: the customer dialog, and the delivery dialog with one method.
using FormDialogMaker = std::function<CustomerFormDialog *(DialogFixture &)>;
// Returns makers rather than dialogs, because a test needs a new dialog in a new fixture for each
// size or way it tries. Both makers leave the phone blank, which is what lets a test have its save
// refused.
std::array<FormDialogMaker, 2> formDialogs()
{
    return {
        [](DialogFixture &f) -> CustomerFormDialog * { return new CustomerDialog(f.window, f.services, {}); },
        [](DialogFixture &f) -> CustomerFormDialog * {
            DeliveryDialogInputs inputs;
            // One method is enough for the delivery form to appear; with none the dialog shows a
            // message in its place and has no save button.
            inputs.methods = Json::array({{{"id", 1}, {"key", "home"}, {"name", "Livraison"}}});
            return new DeliveryDialog(f.window, f.services, inputs);
        },
    };
}

// The back office knows one recent caller, a regular.
void answerOneRecentNumber(ShellFixture &f)
{
    // Replaces the recent-numbers route. One row is enough for the steps that wait until
    // recentNumbers() is no longer empty; an empty answer would leave them waiting until they time
    // out.
    f.backOffice.setRoute("GET", u"/phone-numbers/recent"_s, [](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"numbers", Json::array({{{"number", "212600000001"}, {"customer", {{"name", "Ali"}}},
                                                          {"call_count", 3}}})},
                                {"has_more", false}});
    });
}

} // namespace

// Opens the dialog with default inputs, then picks the one recent number. The search count goes
// from 0 to 1 across the test: opening with a blank phone must not search, while choosing a row
// must.
TEST(CustomerDialog, BlankCartOpensBlankLoadsRecentNumbersAndOffersNoRemoval)
{
    DialogFixture f;
    // The same caller in two spellings: number is the full 212600000001, number_raw the 0600000001
    // as dialled. The check after the click expects the raw one in the phone field.
    f.recent = Json::array({{{"number", "212600000001"}, {"number_raw", "0600000001"}, {"customer", {{"name", "Ali"}}}}});
    auto *dialog = new CustomerDialog(f.window, f.services, CustomerDialogInputs{});
    dialog->open();
    ASSERT_TRUE(waitUntil([&] { return !dialog->recentNumbers().empty(); }));
    EXPECT_TRUE(dialog->field(CustomerFormDialog::Field::Phone)->text().isEmpty());
    // Checked after the recent numbers have arrived, so the dialog has already talked to the back
    // office and a search on opening would have had its chance to show.
    EXPECT_EQ(f.searches(), 0);
    // findChild gives null when the button was not created at all, which is stricter than hidden.
    // The test that sets hasCustomer finds this button.
    EXPECT_FALSE(dialog->findChild<QPushButton *>(u"removeCustomerButton"_s));
    auto *recentRow = dialog->findChild<QWidget *>(u"recentNumber_0"_s);
    ASSERT_TRUE(recentRow);
    EXPECT_TRUE(recentRow->isVisible());
    // Choosing a recent number fills the phone and looks it up at once; the list hides.
    QTest::mouseClick(recentRow->findChild<QPushButton *>(u"recentChoose"_s), Qt::LeftButton);
    EXPECT_EQ(dialog->field(CustomerFormDialog::Field::Phone)->text(), u"0600000001"_s);
    ASSERT_TRUE(waitUntil([&] { return f.searches() == 1; }));
    EXPECT_FALSE(dialog->findChild<QWidget *>(u"recentNumbersSection"_s)->isVisible());
    dialog->reject();
}

// A long name or a caller with many addresses and orders keeps each line of a recent number to
// one line, cut with an ellipsis, so the 132 px box still shows its entries whole.
TEST(CustomerDialog, RecentNumberLinesAreCutToOneLine)
{
    DialogFixture f;
    const QString longName = u"Mohammed Amine Benjelloun El Idrissi, restaurant du port, commande de groupe "
                             "pour le mariage de samedi soir"_s;
    const QString switchboard = u"+212 5 22 00 00 01, standard de l’hôtel, poste 24"_s;
    // The first entry is long on both of its lines. The contents of addresses and orders do not
    // matter, only how many there are: "a", "b", "c" become 3 adresse(s) and 1, 2, 3, 4 become 4
    // commande(s), after the 12 calls.
    f.recent = Json::array({{{"number", "212522000001"}, {"number_raw", toStd(switchboard)}, {"call_count", 12},
                             {"customer", {{"name", toStd(longName)}}},
                             {"addresses", Json::array({"a", "b", "c"})}, {"orders", Json::array({1, 2, 3, 4})}},
                            {{"number", "212600000002"}}});
    // The direction is set on the host before the dialog is made, so each pass builds its rows in
    // that direction.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        f.host.setLayoutDirection(direction);
        auto *dialog = new CustomerDialog(f.window, f.services, CustomerDialogInputs{});
        dialog->open();
        ASSERT_TRUE(waitUntil([&] { return dialog->findChild<QWidget *>(u"recentNumber_0"_s) != nullptr; }));
        settleLayouts();
        QWidget *row = dialog->findChild<QWidget *>(u"recentNumber_0"_s);
        auto *title = row->findChild<QLabel *>(u"recentTitle"_s);
        auto *details = row->findChild<QLabel *>(u"recentDetails"_s);
        ASSERT_TRUE(title && details);
        EXPECT_EQ(title->text(), longName) << "the text itself stays whole";
        EXPECT_EQ(details->text(), switchboard + u" · 12 appel(s) · 3 adresse(s) · 4 commande(s)"_s);
        for (QLabel *label : {title, details}) {
            SCOPED_TRACE(label->objectName().toStdString());
            // Two line spacings is the bound because a wrapped label needs at least that height:
            // with a spacing of 18, one line passes below 36. The next check proves the text
            // really is wider than the label, without which a low label would say nothing about
            // cutting.
            EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing()) << "wrapped onto a second line";
            EXPECT_GT(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << "the text fits: the case shows nothing";
        }
        dialog->reject();
        // A rejected dialog need not be gone at once. Waiting until the window holds no
        // CustomerDialog keeps the left-to-right dialog out of the right-to-left pass.
        ASSERT_TRUE(waitUntil([&] { return f.window->findChild<CustomerDialog *>() == nullptr; }));
    }
}

// Goes through CustomerDialog::ask, the awaited way in, instead of making the dialog directly. The
// cart's phone is looked up without a key being typed, and the saved selection mixes both sources:
// the id, phone and consent of the customer found, while the typed name stays in its field.
TEST(CustomerDialog, DeliveryDataOfTheCartIsLookedUpAndAFoundConsentIsReturned)
{
    DialogFixture f;
    f.serverCustomers = Json::array({{{"id", 31}, {"phone", "212612345678"}, {"name", "Server Name"},
                                      {"marketing_consent", true}}});
    CustomerDialogInputs inputs;
    inputs.initialPhone = u"0612345678"_s;
    inputs.initialName = u"Typed Name"_s;
    inputs.hasCustomer = true;
    // Two levels of optional keep two cases apart: the outer one is empty until ask has returned,
    // the inner one is empty when it returned without a selection. A single optional could not
    // tell a dialog still open from one that was cancelled.
    std::optional<std::optional<CustomerSelection>> result;
    auto run = [&]() -> QCoro::Task<> {
        result = co_await CustomerDialog::ask(f.window, f.services, inputs);
    };
    // A QCoro task starts at once and runs until it has to wait; the event loop turned by
    // waitUntil carries it on. It reaches f, inputs and result through the captures of run, so run
    // stays a named variable that outlives the coroutine.
    auto running = run();
    CustomerDialog *dialog = nullptr;
    // The dialog is made inside ask, so it has to be searched for in the window. The wait goes on
    // until a profile is there, since the consent and the found mark checked below depend on the
    // answer, not on the dialog being open.
    ASSERT_TRUE(waitUntil([&] {
        dialog = f.window->findChild<CustomerDialog *>();
        return dialog && dialog->lookup().profile().has_value();
    }));
    EXPECT_TRUE(dialog->consent());
    EXPECT_EQ(dialog->field(CustomerFormDialog::Field::Name)->text(), u"Typed Name"_s) << "a typed name stays";
    EXPECT_TRUE(dialog->findChild<QLabel *>(u"foundMark"_s)->isVisible());
    EXPECT_TRUE(dialog->findChild<QWidget *>(u"customerProfileSummary"_s));
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveButton"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->id, 31);
    // The cart gave 0612345678 and the selection carries 212612345678, the number as the back
    // office has it.
    EXPECT_EQ((*result)->phone, u"212612345678"_s);
    EXPECT_TRUE((*result)->marketingConsent);
}

// One dialog taken through its whole life: a refused save, a look-up held back by length and by
// the typing pause, the switch between keyboards, and removal. The steps build on each other: the
// message from the refused save is the one that the first look-up must clear.
TEST(CustomerDialog, KeyboardTypingDebounceSaveRulesAndRemoval)
{
    DialogFixture f;
    CustomerDialogInputs inputs;
    inputs.hasCustomer = true;
    auto *dialog = new CustomerDialog(f.window, f.services, inputs);
    dialog->open();
    ASSERT_TRUE(waitUntil([&] { return dialog->isOpen(); }));
    // No digit: the fixed message, and the dialog stays.
    dialog->submit();
    EXPECT_EQ(dialog->error(), u"Saisissez un numéro de téléphone."_s);
    EXPECT_TRUE(dialog->isOpen());

    DialogFixture::type(dialog, CustomerFormDialog::Field::Phone, u"06"_s);
    EXPECT_EQ(dialog->field(CustomerFormDialog::Field::Phone)->text(), u"06"_s);
    // Connected after the two keys were typed but in time for the end of the pause, which is when
    // a look-up would start.
    QSignalSpy started(&dialog->lookup(), &CustomerLookup::started);
    // The pause has to run out before the two checks below mean anything; straight after typing, a
    // count of 0 would hold for any length of text.
    ASSERT_TRUE(waitUntil([&] { return !dialog->lookup().debouncePending(); }));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(f.searches(), 0) << "two characters start no look-up";
    // The third character makes 061 and crosses the limit: 06 started nothing, while this one arms
    // the pause and then sends exactly one search.
    DialogFixture::type(dialog, CustomerFormDialog::Field::Phone, u"1"_s);
    EXPECT_TRUE(dialog->lookup().debouncePending());
    ASSERT_TRUE(waitUntil([&] { return f.searches() == 1; }));
    EXPECT_FALSE(dialog->error()) << "the message goes when a look-up starts";

    // The mode button twice returns to the built-in keyboard, shown.
    auto *mode = dialog->findChild<KeyboardModeButton *>();
    QTest::mouseClick(mode, Qt::LeftButton);
    // First press: the built-in keyboard gives way to the system one, and the button's accessible
    // name now offers the way back. The second press must restore both the choice and the visible
    // keyboard, not just the choice.
    EXPECT_TRUE(dialog->keyboard().useSystemKeyboard());
    EXPECT_EQ(mode->accessibleName(), u"Clavier intégré"_s);
    EXPECT_FALSE(dialog->findChild<MiniKeyboard *>()->isVisible());
    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_FALSE(dialog->keyboard().useSystemKeyboard());
    EXPECT_TRUE(dialog->keyboard().showMiniKeyboard());

    std::optional<CustomerSelection> selection;
    // The selection is read inside finished, while the dialog is certain to exist; once it has
    // closed, the pointer may no longer be good. The copy in the local variable is what gets
    // checked.
    QObject::connect(dialog, &OverlayDialog::finished, [&](int) { selection = dialog->selection(); });
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"removeCustomerButton"_s), Qt::LeftButton);
    ASSERT_TRUE(selection);
    // Removal is an answer of its own: the button closes the dialog with a selection equal to
    // removal(), not with an empty one that would read like a cancel.
    EXPECT_EQ(*selection, CustomerSelection::removal());
}

// The delivery form waits for a whole number, where the customer dialog searches from three
// characters: eleven digits start nothing, the twelfth starts the look-up. One customer found then
// fills the blank name and address and puts the keyboard away.
TEST(DeliveryDialog, TwelveDigitsStartTheLookUpWhichFillsBlankFieldsAndClosesTheKeyboard)
{
    DialogFixture f;
    // The default address is deliberately second: a dialog that simply took the first would show
    // Rue 1, while the check below expects Rue 2.
    f.serverCustomers = Json::array({{{"id", 44}, {"phone", "212612345678"}, {"name", "Houda"},
                                      {"addresses", Json::array({{{"address", "Rue 1"}},
                                                                 {{"address", "Rue 2"}, {"is_default", true}}})}}});
    DeliveryDialogInputs inputs;
    inputs.methods = Json::array({{{"id", 1}, {"key", "home"}, {"name", "Livraison"}},
                                  {{"id", 2}, {"key", "pickup"}, {"name", "Retrait"}}});
    // No method has id 99, as when a cart still names a method that has since been taken out; the
    // selection must fall back to id 1, the first in the list.
    inputs.initialMethodId = 99;
    auto *dialog = new DeliveryDialog(f.window, f.services, inputs);
    dialog->open();
    EXPECT_EQ(dialog->selectedMethodId(), 1) << "a method gone from the configuration starts on the first";
    DialogFixture::type(dialog, CustomerFormDialog::Field::Phone, u"21261234567"_s);
    QSignalSpy started(&dialog->lookup(), &CustomerLookup::started);
    // Lets the typing pause end first, so that the count of 0 shows that eleven digits are refused
    // and not that the look-up is still to come.
    ASSERT_TRUE(waitUntil([&] { return !dialog->lookup().debouncePending(); }));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(f.searches(), 0) << "eleven digits start no look-up";
    DialogFixture::type(dialog, CustomerFormDialog::Field::Phone, u"8"_s);
    // found() turns true once the answer has been taken over, so the name, the address and the
    // closed keyboard can be checked straight after it.
    ASSERT_TRUE(waitUntil([&] { return dialog->found(); }));
    EXPECT_EQ(dialog->field(CustomerFormDialog::Field::Name)->text(), u"Houda"_s);
    EXPECT_EQ(dialog->field(CustomerFormDialog::Field::Address)->text(), u"Rue 2"_s);
    EXPECT_FALSE(dialog->keyboard().showMiniKeyboard());

    std::optional<DeliverySelection> selection;
    QObject::connect(dialog, &OverlayDialog::finished, [&](int) { selection = dialog->selection(); });
    dialog->submit();
    ASSERT_TRUE(selection);
    // The selection ties the delivery to the customer found, id 44, and keeps the method as its
    // key, home, from the fallback above.
    EXPECT_EQ(selection->customerId, 44);
    EXPECT_EQ(selection->phone, u"212612345678"_s);
    EXPECT_EQ(selection->methodKey, u"home"_s);
}

// Two customers with one phone number: the dialog must not guess between them. It lists both,
// leaves name and address blank until a row is tapped, and the customer id in the selection shows
// which one was meant, as the phone cannot.
TEST(DeliveryDialog, ANumberTwoCustomersShareFillsNothingInUntilOneIsPicked)
{
    DialogFixture f;
    const Json shared = Json::array(
        {{{"id", 51}, {"phone", "212612345678"}, {"name", "Karim"},
          {"addresses", Json::array({{{"id", 1}, {"address", "Rue Karim"}, {"is_default", true}}})}},
         {{"id", 52}, {"phone", "212612345678"}, {"name", "Leila"},
          {"addresses", Json::array({{{"id", 2}, {"address", "Rue Leila"}, {"is_default", true}}})}}});
    // The local store and the back office hold the same two customers, so the same people can come
    // from either side. The dialog must still list 2 suggestions, not 4.
    await(f.services.customers().applyCustomers(shared));
    f.serverCustomers = shared;
    DeliveryDialogInputs inputs;
    inputs.methods = Json::array({{{"id", 1}, {"key", "home"}, {"name", "Livraison"}}});
    inputs.initialPhone = u"0612345678"_s;
    auto *dialog = new DeliveryDialog(f.window, f.services, inputs);
    dialog->open();
    // Two suggestions alone could come from the local store while the search is still running.
    // Waiting for the search to end as well means the blank fields are checked after the back
    // office has had its say.
    ASSERT_TRUE(waitUntil([&] { return dialog->lookup().suggestions().size() == 2 && !dialog->lookup().searching(); }));
    EXPECT_FALSE(dialog->found());
    EXPECT_TRUE(dialog->field(CustomerFormDialog::Field::Name)->text().isEmpty());
    EXPECT_TRUE(dialog->field(CustomerFormDialog::Field::Address)->text().isEmpty());

    TapRow *leila = nullptr;
    // Other rows of the dialog may be TapRows too, so a suggestion is known by its object name
    // prefix, and the right one by the name in its detail label rather than by its position, which
    // the test does not rely on.
    for (auto *row : dialog->findChildren<TapRow *>()) {
        auto *detail = row->findChild<QLabel *>(u"suggestionDetail"_s);
        if (row->objectName().startsWith(u"suggestion_"_s) && detail && detail->text() == u"Leila"_s)
            leila = row;
    }
    ASSERT_TRUE(leila);
    QTest::mouseClick(leila, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->found(); }));
    EXPECT_EQ(dialog->field(CustomerFormDialog::Field::Name)->text(), u"Leila"_s);
    EXPECT_EQ(dialog->field(CustomerFormDialog::Field::Address)->text(), u"Rue Leila"_s);
    std::optional<DeliverySelection> selection;
    QObject::connect(dialog, &OverlayDialog::finished, [&](int) { selection = dialog->selection(); });
    dialog->submit();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->customerId, 52);

    // Opened again on the cart that holds Karim, the dialog settles on him without a new pick.
    inputs.initialCustomerId = 51;
    // The inputs keep the shared phone and add the id, so the look-up meets the same two customers
    // as before; the id 51 is the one thing that settles it.
    auto *again = new DeliveryDialog(f.window, f.services, inputs);
    again->open();
    ASSERT_TRUE(waitUntil([&] { return again->found(); }));
    EXPECT_EQ(CustomerProfile::idOf(*again->lookup().profile()), 51);
    again->reject();
}

// With no method to choose there is nothing to save: the save button must not exist at all, not
// merely be disabled, and cancel remains as a way out.
TEST(DeliveryDialog, WithoutMethodsOnlyTheMessageAndCancel)
{
    DialogFixture f;
    auto *dialog = new DeliveryDialog(f.window, f.services, DeliveryDialogInputs{});
    dialog->open();
    EXPECT_TRUE(dialog->findChild<QLabel *>(u"noDeliveryMethods"_s));
    EXPECT_FALSE(dialog->findChild<QPushButton *>(u"saveDeliveryButton"_s));
    EXPECT_TRUE(dialog->findChild<QPushButton *>(u"cancelButton"_s));
    dialog->reject();
}

// The delivery dialog is a box 480 wide and 72 % of the screen high, kept between 360 and 620,
// with or without methods, with its keyboard open or closed.
TEST(DeliveryDialog, TheBoxIs480WideAnd72PercentOfTheScreenHigh)
{
    struct Case
    {
        QSize screen;
        int height;
    };
    // The heights follow from 72 % of the screen height, cut down to whole pixels: 768 gives
    // 552.96, so 552; 1366 gives 983 and 1280 gives 921, both held at 620; 480 gives 345, raised
    // to 360. The width of the screen plays no part.
    const Case cases[] = {
        {{1366, 768}, 552}, {{1024, 768}, 552}, {{768, 1366}, 620}, {{800, 1280}, 620}, {{1024, 480}, 360},
    };
    for (const Case &c : cases) {
        for (const bool withMethods : {true, false}) {
            SCOPED_TRACE(u"%1x%2 %3"_s.arg(c.screen.width()).arg(c.screen.height())
                             .arg(withMethods ? u"with methods"_s : u"without"_s).toStdString());
            // A new fixture for each case, so no dialog or open keyboard of the last size is left
            // in the window. The host is resized before the dialog is made.
            DialogFixture f;
            f.host.resize(c.screen);
            DeliveryDialogInputs inputs;
            if (withMethods)
                inputs.methods = Json::array({{{"id", 1}, {"key", "home"}, {"name", "Livraison"}}});
            auto *dialog = new DeliveryDialog(f.window, f.services, inputs);
            dialog->open();
            settleLayouts();
            EXPECT_EQ(dialog->panel()->size(), QSize(480, c.height));
            if (withMethods) {
                // The keyboard takes its room from the content; the field it types into stays in view.
                auto *content = dialog->findChild<QScrollArea *>(u"formContent"_s);
                // The phone brings up the numeric pad and the address the letters, so the box is
                // checked with both kinds of keyboard.
                for (const auto which : {CustomerFormDialog::Field::Phone, CustomerFormDialog::Field::Address}) {
                    QLineEdit *typedInto = dialog->field(which);
                    QTest::mouseClick(typedInto, Qt::LeftButton);
                    settleLayouts();
                    ASSERT_TRUE(dialog->findChild<MiniKeyboard *>(u"miniKeyboard"_s)->isVisible());
                    EXPECT_EQ(dialog->panel()->size(), QSize(480, c.height)) << "with the keyboard open";
                    // The field's rectangle is moved into the viewport's coordinates, where
                    // scrolling is already counted. It must lie wholly inside; a field half
                    // scrolled out of view would fail.
                    const QRect shown(typedInto->mapTo(content->viewport(), QPoint(0, 0)), typedInto->size());
                    EXPECT_TRUE(content->viewport()->rect().contains(shown)) << typedInto->objectName().toStdString();
                }
            }
            dialog->reject();
        }
    }
}

namespace {
// The first and last columns where a label's text is drawn, in the coordinates of `in`.
std::pair<int, int> inkColumns(QLabel *label, const QWidget *in)
{
    // Works on the drawn pixels, because a label's geometry tells how wide the label is but not on
    // which side its text sits. The most common colour is taken as the background, so this suits
    // labels with more empty area than text.
    const QImage image = label->grab().toImage();
    const QRgb background = mostCommonColour(image);
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != background) {
                // Columns are walked from left to right, so the first one with ink is kept and the
                // last is overwritten as more turn up; one differing pixel settles a column. Ink
                // in columns 3, 4 and 9 gives 3 and 9.
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    // Moves both columns into the coordinates of the given widget, so that two labels at different
    // places can be compared: with a label 10 to the right, 3 and 9 become 13 and 19.
    const int offset = label->mapTo(in, QPoint(0, 0)).x();
    return {first + offset, last + offset};
}
} // namespace

// Each figure of the profile is a small label over its value, both starting on the side the
// screen reads from: the left in French, the right in Arabic, whatever script each text is in.
TEST(CustomerProfileSummary, FiguresLineUpOnTheReadingSide)
{
    // The profile carries no last visit, yet statLastVisit is among the figures looked for below,
    // so it must be there without that value.
    const Json profile = {{"orders_count", 8}, {"orders_total", 940.0}};
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "French" : "Arabic");
        QWidget host;
        host.setLayoutDirection(direction);
        host.resize(720, 320);
        auto *layout = new QVBoxLayout(&host);
        auto *summary = new CustomerProfileSummary(
            profile, AppStrings::of(direction == Qt::RightToLeft ? u"ar"_s : u"fr"_s), &host);
        layout->addWidget(summary);
        layout->addStretch(1);
        host.show();
        // The labels are grabbed as pictures, so the window has to be on screen and laid out
        // before their columns mean anything.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        settleLayouts();
        for (const QString &name : {u"statOrders"_s, u"statTotal"_s, u"statLastVisit"_s}) {
            const QWidget *stat = summary->findChild<QWidget *>(name);
            ASSERT_NE(stat, nullptr) << name.toStdString();
            const auto [labelLeft, labelRight] = inkColumns(stat->findChild<QLabel *>(u"statLabel"_s), stat);
            const auto [valueLeft, valueRight] = inkColumns(stat->findChild<QLabel *>(u"statValue"_s), stat);
            ASSERT_GE(labelLeft, 0);
            ASSERT_GE(valueLeft, 0);
            // The reading side decides which pair to compare: first columns from left to right,
            // last columns from right to left. The other ends differ with the length of the text.
            // A few columns of tolerance are needed because glyphs do not all begin their ink at
            // the same distance from the edge.
            if (direction == Qt::LeftToRight)
                EXPECT_NEAR(labelLeft, valueLeft, 3) << name.toStdString();
            else
                EXPECT_NEAR(labelRight, valueRight, 3) << name.toStdString();
        }
    }
}

// The customer dialog's fixed French captions and its message start on the reading side too: on
// the right of an Arabic screen, above the field's right edge.
TEST(CustomerDialog, FrenchCaptionsLineUpOnTheReadingSide)
{
    DialogFixture f;
    // French text on a right-to-left screen sets the two apart: if the script chose the side, the
    // ink would sit on the left.
    f.host.setLayoutDirection(Qt::RightToLeft);
    auto *dialog = new CustomerDialog(f.window, f.services, {});
    dialog->open();
    dialog->submit(); // no phone: the message shows
    settleLayouts();
    for (const QString &name : {u"phoneFieldCaption"_s, u"nameFieldCaption"_s, u"addressFieldCaption"_s, u"formError"_s}) {
        auto *label = dialog->findChild<QLabel *>(name);
        ASSERT_TRUE(label && label->isVisible()) << name.toStdString();
        const auto [left, right] = inkColumns(label, label);
        // Measured in the label's own coordinates the offset is 0, so a label with nothing drawn
        // gives -1 and stops here.
        ASSERT_GE(left, 0) << name.toStdString();
        // The ink must reach the last few columns: in a label 200 wide, column 196 or beyond.
        EXPECT_GE(right, label->width() - 4) << name.toStdString() << " starts on the left";
    }
    dialog->reject();
}

// Staff tap a field and the keyboard opens under it: the dialog stays where it was, and the
// message of a refused save appears without moving the keys under the finger.
TEST(CustomerDialogs, TheKeyboardOpensInPlaceAndAnErrorMovesNoKey)
{
    for (const QSize size : {QSize(768, 1366), QSize(1366, 768), QSize(800, 1280)}) {
        for (const auto &make : formDialogs()) {
            DialogFixture f;
            f.host.resize(size);
            CustomerFormDialog *dialog = make(f);
            SCOPED_TRACE(dialog->objectName().toStdString() + " " + std::to_string(size.width()));
            dialog->open();
            settleLayouts();
            // The panel's top is taken in window coordinates, so it changes when the dialog moves
            // on screen even if its place inside its parent stays the same.
            const auto top = [&] { return dialog->panel()->mapTo(f.window, QPoint(0, 0)).y(); };
            // Measured before the first click and with layouts settled; both later positions, with
            // the letters and with the numeric pad, are compared with this one.
            const int closed = top();
            QTest::mouseClick(dialog->field(CustomerFormDialog::Field::Name), Qt::LeftButton);
            auto *keyboard = dialog->findChild<MiniKeyboard *>(u"miniKeyboard"_s);
            ASSERT_TRUE(keyboard && keyboard->isVisible());
            settleLayouts();
            EXPECT_EQ(top(), closed) << "the keyboard opening moved the dialog";
            QWidget *key = keyboard->findChild<QWidget *>(KeyboardKeys::objectNameFor(u"a"_s));
            ASSERT_TRUE(key);
            // One letter key stands for the whole keyboard: it is measured with the keyboard open
            // and no message shown, then again after the refused save.
            const QPoint before = key->mapTo(f.window, QPoint(0, 0));
            // Neither dialog has a phone yet, so the save is refused and the message appears. The
            // ASSERT makes sure of that, as a save that went through would leave nothing to
            // compare.
            dialog->submit();
            ASSERT_TRUE(dialog->error());
            settleLayouts();
            EXPECT_EQ(key->mapTo(f.window, QPoint(0, 0)), before) << "the error moved the keys";
            EXPECT_TRUE(dialog->findChild<QLabel *>(u"formError"_s)->isVisible());
            // The phone field brings the numeric pad in place of the letters, in the same room.
            QTest::mouseClick(dialog->field(CustomerFormDialog::Field::Phone), Qt::LeftButton);
            settleLayouts();
            EXPECT_EQ(keyboard->mode(), MiniKeyboardMode::numeric);
            EXPECT_EQ(top(), closed) << "the numeric pad moved the dialog";
            dialog->reject();
        }
    }
}

// Shift and the symbols last while the keyboard is on screen: closed by the search button or by the
// system keyboard, it opens again on its lower-case letters; moving between the two letter fields
// keeps them.
TEST(CustomerDialogs, TheKeyboardOpensAgainOnItsLetters)
{
    // Each way takes the keyboard off the screen and brings it back. They differ in how it
    // returns: after the search button a field has to be clicked again, while the mode button
    // pressed twice brings it back by itself.
    const struct
    {
        const char *how;
        std::function<void(CustomerFormDialog *)> closeAndOpen;
    } ways[] = {
        {"the search button", [](CustomerFormDialog *dialog) {
             // The form is still blank here, and the search button must put the keyboard away even
             // so.
             QTest::mouseClick(dialog->findChild<QWidget *>(u"searchButton"_s), Qt::LeftButton);
             EXPECT_FALSE(dialog->findChild<MiniKeyboard *>(u"miniKeyboard"_s)->isVisible());
             QTest::mouseClick(dialog->field(CustomerFormDialog::Field::Name), Qt::LeftButton);
         }},
        {"the system keyboard", [](CustomerFormDialog *dialog) {
             auto *mode = dialog->findChild<KeyboardModeButton *>();
             QTest::mouseClick(mode, Qt::LeftButton);
             EXPECT_FALSE(dialog->findChild<MiniKeyboard *>(u"miniKeyboard"_s)->isVisible());
             QTest::mouseClick(mode, Qt::LeftButton);
         }},
    };
    for (const auto &make : formDialogs()) {
        for (const auto &way : ways) {
            DialogFixture f;
            CustomerFormDialog *dialog = make(f);
            SCOPED_TRACE(dialog->objectName().toStdString() + ", " + way.how);
            dialog->open();
            QTest::mouseClick(dialog->field(CustomerFormDialog::Field::Name), Qt::LeftButton);
            auto *keyboard = dialog->findChild<MiniKeyboard *>(u"miniKeyboard"_s);
            ASSERT_TRUE(keyboard && keyboard->isVisible());
            // Looks the key up again on each tap, since the layout changes between letters and
            // symbols, and insists that it is visible. The ASSERT leaves just this lambda, so the
            // checks after each tap are what show its effect.
            const auto tapKey = [&](const QString &id) {
                auto *key = keyboard->findChild<QWidget *>(KeyboardKeys::objectNameFor(id));
                ASSERT_TRUE(key && key->isVisible()) << id.toStdString();
                QTest::mouseClick(key, Qt::LeftButton);
            };
            // Shift is pressed first and carried to the address field, then the symbols are
            // opened: both states are set by hand before closing, so finding them cleared
            // afterwards is down to the keyboard opening again.
            tapKey(u"shift"_s);
            QTest::mouseClick(dialog->field(CustomerFormDialog::Field::Address), Qt::LeftButton);
            EXPECT_TRUE(keyboard->isShift()) << "another letter field, the same keyboard";
            tapKey(u"123"_s);
            ASSERT_TRUE(keyboard->isSymbols());
            way.closeAndOpen(dialog);
            ASSERT_TRUE(keyboard->isVisible());
            EXPECT_EQ(keyboard->mode(), MiniKeyboardMode::text);
            EXPECT_FALSE(keyboard->isShift());
            EXPECT_FALSE(keyboard->isSymbols());
            // The two ways end on different fields: the search button way clicked the name, the
            // mode button way clicked none and stays on the address. Asking for the active field
            // serves both.
            QLineEdit *typedInto = dialog->field(dialog->keyboard().activeField());
            typedInto->end(false);
            tapKey(u"a"_s);
            // The comparison is case-sensitive, so a shift that survived and typed A would fail
            // here even if isShift() said otherwise.
            EXPECT_TRUE(typedInto->text().endsWith(u'a')) << typedInto->text().toStdString();
            dialog->reject();
        }
    }
}

// A number written in groups shows whole in the phone field, found mark shown, at every till size.
TEST(CustomerDialogs, ThePhoneFieldShowsAWholeNumber)
{
    // Works out how many pixels the text really has: the style's contents rectangle, less the text
    // margins and the four pixels below. A contents width of 200 without margins leaves 196.
    const auto room = [](const QLineEdit *edit) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        // initFrom copies the general state of the widget but not the frame width, which stays 0
        // unless set. The style needs it to take the frame off the contents.
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QRect box = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        // QLineEdit keeps two pixels on each side of its text.
        return box.marginsRemoved(edit->textMargins()).width() - 4;
    };
    for (const QSize size : {QSize(1366, 768), QSize(1024, 768), QSize(768, 1366), QSize(800, 1280)}) {
        for (const bool delivery : {false, true}) {
            DialogFixture f;
            f.host.resize(size);
            CustomerFormDialog *dialog = nullptr;
            if (delivery) {
                DeliveryDialogInputs inputs;
                inputs.methods = Json::array({{{"id", 1}, {"key", "home"}, {"name", "Livraison"}}});
                dialog = new DeliveryDialog(f.window, f.services, inputs);
            } else {
                dialog = new CustomerDialog(f.window, f.services, {});
            }
            SCOPED_TRACE(dialog->objectName().toStdString() + " " + std::to_string(size.width()));
            dialog->open();
            QLineEdit *phone = dialog->field(CustomerFormDialog::Field::Phone);
            // Set directly because the spaces between the groups are part of the case: they make
            // the text wider than its ten digits alone.
            phone->setText(u"06 12 34 56 78"_s);
            // Shown by hand, so the field is measured at its tightest without having to wait for a
            // customer to be found.
            dialog->findChild<QLabel *>(u"foundMark"_s)->show();
            settleLayouts();
            EXPECT_LE(phone->fontMetrics().horizontalAdvance(phone->text()), room(phone));
            dialog->reject();
        }
    }
}

// Pictures of the customer, delivery and phone directory dialogs, first with recent numbers and
// then with a customer found. One service container is shared by the renders, so the order
// matters: the search route and the settle step are replaced halfway, and the renders after that
// rely on both.
TEST(CustomerDialogs, Screenshots)
{
    ShellFixture f;
    ServiceContainer &services = f.makeServices();
    // Two callers of different kinds: one with a name, three calls and an order, and one missed
    // call with no customer, so the pictures show a full row and a bare one.
    f.backOffice.setRoute("GET", u"/phone-numbers/recent"_s, [](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"numbers", Json::array({{{"number", "212600000001"}, {"customer", {{"name", "Ali"}}},
                                                          {"call_count", 3}, {"orders", Json::array({{{"id", 4}}})}},
                                                         {{"number", "212600000002"}, {"type", "missed"}}})},
                                {"has_more", false}});
    });
    ScreenshotOptions options;
    options.services = &services;
    // Until the recent numbers, a pending look-up or the directory's first page have answered.
    options.settle = [](QWidget *shown) {
        QCoreApplication::processEvents();
        if (auto *customer = qobject_cast<CustomerDialog *>(shown))
            EXPECT_TRUE(waitUntil([customer] { return !customer->recentNumbers().empty(); }));
        if (auto *form = qobject_cast<CustomerFormDialog *>(shown)) {
            EXPECT_TRUE(waitUntil([form] { return !form->lookup().debouncePending() && !form->lookup().searching(); }));
        }
        if (auto *directory = qobject_cast<PhoneDirectoryDialog *>(shown))
            EXPECT_TRUE(waitUntil([directory] { return !directory->model().loading(); }));
    };
    const auto customer = renderScreenshots(u"customer_dialog"_s, [&](MainWindow &window) -> QWidget * {
        auto *dialog = new CustomerDialog(&window, services, CustomerDialogInputs{});
        // Put off to the event loop, so the keyboard is activated after the maker has returned the
        // dialog. With the dialog as context, the call is dropped if the dialog goes first.
        QTimer::singleShot(0, dialog, [dialog] { dialog->keyboard().activate(CustomerFormDialog::Field::Name); });
        return dialog;
    }, options);
    EXPECT_TRUE(customer.isEmpty()) << qPrintable(customer.join(u'\n'));
    const auto delivery = renderScreenshots(u"delivery_dialog"_s, [&](MainWindow &window) -> QWidget * {
        DeliveryDialogInputs inputs;
        inputs.methods = Json::array({{{"id", 1}, {"key", "home"}, {"name", "Livraison"}, {"names", {{"ar", "توصيل"}}}}});
        inputs.initialPhone = u"0612"_s;
        auto *dialog = new DeliveryDialog(&window, services, inputs);
        QTimer::singleShot(0, dialog, [dialog] { dialog->keyboard().activate(CustomerFormDialog::Field::Phone); });
        return dialog;
    }, options);
    EXPECT_TRUE(delivery.isEmpty()) << qPrintable(delivery.join(u'\n'));
    const auto directory = renderScreenshots(u"phone_directory_dialog"_s, [&](MainWindow &window) -> QWidget * {
        auto *dialog = new PhoneDirectoryDialog(&window, services, u"0600000002"_s);
        // The maker starts the first page itself; the settle step then waits for the model to stop
        // loading before the picture is taken.
        dialog->model().loadInBackground(true);
        return dialog;
    }, options);
    EXPECT_TRUE(directory.isEmpty()) << qPrintable(directory.join(u'\n'));

    // A regular customer found by the number staff typed: name, whole number, addresses, figures.
    f.backOffice.setRoute("GET", u"/customers/search"_s, [](const RecordedRequest &, const auto &) {
        // Picks the one customer out of the demo catalogue by phone, whatever the query says, so
        // the two renders below show addresses and figures that agree with each other.
        Json found = Json::array();
        for (const Json &customer : RestaurantCatalogue::customers())
            if (customer["phone"] == "0664567890")
                found.push_back(customer);
        return FakeReply::json({{"customers", found}});
    });
    // Takes the place of the earlier step. Waiting for a profile is stronger than waiting for the
    // look-up to fall quiet, which a search without a result would satisfy too. The renders from
    // here on show form dialogs, so the cast is used without a check.
    options.settle = [](QWidget *shown) {
        auto *dialog = qobject_cast<CustomerFormDialog *>(shown);
        EXPECT_TRUE(waitUntil([dialog] { return dialog->lookup().profile().has_value(); }));
    };
    const auto found = renderScreenshots(u"customer_dialog_found"_s, [&](MainWindow &window) -> QWidget * {
        CustomerDialogInputs inputs;
        inputs.initialPhone = u"0664567890"_s;
        inputs.hasCustomer = true;
        auto *dialog = new CustomerDialog(&window, services, inputs);
        QTimer::singleShot(0, dialog, [dialog] { dialog->keyboard().activate(CustomerFormDialog::Field::Phone); });
        return dialog;
    }, options);
    EXPECT_TRUE(found.isEmpty()) << qPrintable(found.join(u'\n'));
    const auto deliveryFound = renderScreenshots(u"delivery_dialog_found"_s, [&](MainWindow &window) -> QWidget * {
        DeliveryDialogInputs inputs;
        inputs.methods = RestaurantCatalogue::deliveryMethods();
        inputs.initialPhone = u"0664567890"_s;
        auto *dialog = new DeliveryDialog(&window, services, inputs);
        QTimer::singleShot(0, dialog, [dialog] { dialog->keyboard().activate(CustomerFormDialog::Field::Address); });
        return dialog;
    }, options);
    EXPECT_TRUE(deliveryFound.isEmpty()) << qPrintable(deliveryFound.join(u'\n'));
}

// The printer notice of the last sale stays until closed; the next customer's phone is typed under
// it: every key, field and button keeps its size and its tap, in every language and at every size,
// whether the notice came over the dialog or the dialog opened over a screen that made room for it.
TEST(CustomerDialogs, ScreenshotsUnderThePrinterNotice)
{
    ShellFixture f;
    ServiceContainer &services = f.makeServices();
    answerOneRecentNumber(f);
    ScreenshotOptions options;
    options.services = &services;
    options.shots = screenshotShotsInEveryLanguage();
    options.settle = [](QWidget *shown) {
        // Both dialogs rendered here are form dialogs, so the cast holds for each; the customer
        // dialog also waits for its recent numbers.
        auto *form = qobject_cast<CustomerFormDialog *>(shown);
        if (auto *customer = qobject_cast<CustomerDialog *>(shown))
            EXPECT_TRUE(waitUntil([customer] { return !customer->recentNumbers().empty(); }));
        EXPECT_TRUE(waitUntil([form] { return !form->lookup().debouncePending() && !form->lookup().searching(); }));
    };
    const std::pair<QString, std::function<QWidget *(MainWindow &)>> dialogs[] = {
        {u"customer_dialog"_s, [&services](MainWindow &window) -> QWidget * {
             auto *dialog = new CustomerDialog(&window, services, CustomerDialogInputs{});
             QTimer::singleShot(0, dialog, [dialog] { dialog->keyboard().activate(CustomerFormDialog::Field::Phone); });
             return dialog;
         }},
        {u"delivery_dialog"_s, [&services](MainWindow &window) -> QWidget * {
             DeliveryDialogInputs inputs;
             inputs.methods = RestaurantCatalogue::deliveryMethods();
             auto *dialog = new DeliveryDialog(&window, services, inputs);
             QTimer::singleShot(0, dialog, [dialog] { dialog->keyboard().activate(CustomerFormDialog::Field::Phone); });
             return dialog;
         }},
    };
    // Two dialogs by two ways of meeting the notice give four picture sets, kept apart by name:
    // customer_dialog_under_notice and customer_dialog_notice_carried, and the same for
    // delivery_dialog.
    for (const bool carried : {false, true}) {
        options.notice = carried ? carryPrinterNoticeOnto : showPrinterNoticeOver;
        for (const auto &[name, make] : dialogs) {
            const auto problems = renderScreenshots(name + (carried ? u"_notice_carried"_s : u"_under_notice"_s), make,
                                                    options);
            EXPECT_TRUE(problems.isEmpty()) << qPrintable(problems.join(u'\n'));
        }
    }
}

// The printer notice of the last sale stays until closed; the next customer is taken under it, the
// dialog opened on the sales screen that made room for the notice. Every key, field and button of
// the customer and delivery dialogs, tapped at its centre, does what it does without the notice
// (a phone typed 0, 6, 1 reads 061; "Enregistrer" saves), and keeps its whole size and place.
class CustomerDialogsUnderANoticeAt : public ::testing::TestWithParam<TapSizeAndLanguage>
{
};

// The same opening function is handed to tapsDoTheSameUnderTheNotice together with a way to read
// the outcome. What a tap did is boiled down to one string, so two runs can be compared without
// knowing what each control is for.
TEST_P(CustomerDialogsUnderANoticeAt, EveryControlDoesWhatItDoesWithoutTheNotice)
{
    Theme::apply(*qApp);
    ShellFixture f;
    ServiceContainer &services = f.makeServices();
    answerOneRecentNumber(f);
    {
        const auto &[size, language] = GetParam();
        services.setLocale(language);
        for (const bool delivery : {false, true}) {
            SCOPED_TRACE(delivery ? "delivery" : "customer");
            // Declared outside the opening function because both it and the outcome reader refer
            // to it, and it must outlive the dialogs that write to it.
            QString outcome;
            const auto open = [&services, &outcome, delivery](MainWindow &window) -> QWidget * {
                // Set afresh on each opening, so the outcome of an earlier tap cannot pass for
                // this one; a tap that leaves the dialog open reads "open".
                outcome = u"open"_s;
                window.navigator()->push(new Page);
                CustomerFormDialog *dialog = nullptr;
                if (delivery) {
                    DeliveryDialogInputs inputs;
                    inputs.methods = RestaurantCatalogue::deliveryMethods();
                    inputs.initialAddress = u"12 rue des Orangers"_s;
                    dialog = new DeliveryDialog(&window, services, inputs);
                } else {
                    dialog = new CustomerDialog(&window, services, CustomerDialogInputs{});
                }
                // A closing tap records both the result code and the phone at that moment: result
                // 1 with 061 typed reads "finished 1 with 061". Two taps that close the dialog
                // differently therefore do not look alike.
                QObject::connect(dialog, &OverlayDialog::finished, dialog, [&outcome, dialog](int result) {
                    outcome = u"finished %1 with %2"_s.arg(result).arg(dialog->field(CustomerFormDialog::Field::Phone)->text());
                });
                dialog->open();
                // Rows that arrived later would shift what is on screen between the taps, so the
                // list has to be there before the dialog is handed over.
                if (auto *customer = qobject_cast<CustomerDialog *>(dialog))
                    EXPECT_TRUE(waitUntil([customer] { return !customer->recentNumbers().empty(); }));
                // With the phone field active the numeric pad is open, so its keys are on screen
                // along with the fields and buttons.
                dialog->keyboard().activate(CustomerFormDialog::Field::Phone);
                settleLayouts();
                return dialog;
            };
            // The keys, the fields and the buttons.
            EXPECT_TRUE(tapsDoTheSameUnderTheNotice(
                {.size = size, .language = language, .open = open, .notice = carryPrinterNoticeOnto,
                 .outcome = [&outcome] { return outcome; }},
                18));
        }
    }
    // Ends on French, the language whose texts other tests here compare with.
    services.setLocale(u"fr"_s);
}

// Makes a separate test for each size and language pair, named after it, so a failure tells where
// it happened and one pair can be run alone.
INSTANTIATE_TEST_SUITE_P(EverySizeAndLanguage, CustomerDialogsUnderANoticeAt, ::testing::ValuesIn(tapSizesAndLanguages()),
                         tapSizeAndLanguageName);
