/*
 * Drives the real settings pages, most of them in a shown main window: the hub, its rights dialog,
 * and the printer, scale, scanner and ticket pages. A test pushes a page on the navigator, waits
 * for its controller, acts through clicks, taps, wheel events or accessible actions, and then
 * compares widgets, found by object name, with the controller's state. Loading is asynchronous, so
 * what depends on stored values can be checked only after the wait. Each test calls settle() on
 * the database last, before window and rig are destroyed.
 */
#include "fake_session_startup.h"

#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "session/staff_controller.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/fake_prompter.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "support/taps.h"
#include "ui/kit/theme.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/settings/device_settings_controller.h"
#include "ui/settings/employee_rights_dialog.h"
#include "ui/settings/printer_settings_screen.h"
#include "ui/settings/scale_settings_screen.h"
#include "ui/settings/scanner_settings_screen.h"
#include "ui/settings/settings_hub_controller.h"
#include "ui/settings/settings_screen.h"
#include "ui/settings/ticket_settings_controller.h"
#include "ui/settings/ticket_settings_screen.h"
#include "ui/widgets/field_keyboard.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Holds what the pages point to: services, prompter and start-up layer. A test that has a window
// declares it after the rig, so the pages in it are destroyed while these still exist.
struct ScreensRig : ShellFixture
{
    ServiceContainer &services = makeServices();
    FakePrompter prompter;
    FakeSessionStartup startup;

    // Publishes a manager with the journal permission before any page is built, so the hub starts
    // with both of its conditional entries and a test can take them away.
    ScreensRig()
    {
        await(services.staff().set({{"id", 3},
                                    {"name", "Nadia Alaoui"},
                                    {"role", "manager"},
                                    {"permissions", {"view_session_journal"}}}));
    }

    // The settings hub pushed in a till-sized window, shown.
    SettingsScreen *showHub(MainWindow &window)
    {
        window.resize(1366, 768);
        window.show();
        auto *hub = new SettingsScreen(services, {&prompter, &startup});
        // The hub is returned without waiting for its load. A caller can therefore look at it
        // before the stored values are read, and has to wait itself for anything that depends on
        // them.
        window.navigator()->push(hub);
        return hub;
    }

    // The spooler and both searches answer with nothing, so the pages do not depend on the devices
    // of the machine that runs the tests. Printers on the page then come from the table alone.
    PrinterSettingsDeps printing()
    {
        PrinterSettingsDeps s;
        s.prompter = &prompter;
        s.listSpoolerPrinters = []() -> QCoro::Task<QStringList> { co_return QStringList{}; };
        s.discover = []() -> QCoro::Task<QList<DiscoveredPrinter>> { co_return QList<DiscoveredPrinter>{}; };
        s.bluetoothPrinters = []() -> QCoro::Task<QList<DiscoveredPrinter>> { co_return QList<DiscoveredPrinter>{}; };
        return s;
    }

    // The preparation flag sets usage, label and categories together, so a row is either a
    // complete kitchen printer or a complete till printer. The tests add their rows before
    // building the page, so that its first load finds them.
    void addPrinter(qint64 id, const QString &name, bool preparation, const QString &host)
    {
        PrintersCompanion row;
        row.id = id;
        row.name = name;
        row.isPreparation = preparation;
        row.usage = preparation ? u"preparation"_s : u"receipt"_s;
        row.usageLabel = preparation ? u"Cuisine chaude"_s : u"Caisse"_s;
        row.mode = u"direct"_s;
        row.host = host;
        row.categoryIdsJson = preparation ? u"[2,5]"_s : u"[]"_s;
        await(database.insert(database.printers(), row));
    }
};

// Every visible control a finger can use has a name a screen reader can say.
QStringList unnamedControls(QWidget *root)
{
    // Gathers the object names, or the class name where there is none, so a failing check says
    // which control lacks a name. Visibility is taken relative to root: a section hidden inside
    // the page is left out, while a page that is itself covered by another is still examined.
    QStringList unnamed;
    const auto check = [&](QWidget *widget) {
        if (widget->isVisibleTo(root) && widget->accessibleName().trimmed().isEmpty())
            unnamed << (widget->objectName().isEmpty() ? QString::fromUtf8(widget->metaObject()->className())
                                                       : widget->objectName());
    };
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
        check(button);
    for (QComboBox *combo : root->findChildren<QComboBox *>())
        check(combo);
    // A combo box that can be edited contains a line edit of its own. The combo box has been
    // checked already, so that inner field is passed over.
    for (QLineEdit *field : root->findChildren<QLineEdit *>())
        if (!qobject_cast<QComboBox *>(field->parentWidget()))
            check(field);
    for (QPlainTextEdit *field : root->findChildren<QPlainTextEdit *>())
        check(field);
    return unnamed;
}

} // namespace

// Looks at the hub before its load has ended, after it, and after the staff member has changed,
// then opens pages from it one after another.
TEST(SettingsScreens, HubShowsTheEntriesTheMemberMaySeeAndOpensThem)
{
    ScreensRig rig;
    MainWindow window;
    SettingsScreen *hub = rig.showHub(window);
    EXPECT_FALSE(hub->isEntryShown(SettingsHubEntry::OfflineMode)) << "hidden until the stored value is read";
    ASSERT_TRUE(waitUntil([&] { return hub->controller().isLoaded(); }));
    EXPECT_TRUE(hub->isEntryShown(SettingsHubEntry::OfflineMode));
    EXPECT_TRUE(hub->isEntryShown(SettingsHubEntry::SessionJournal));
    EXPECT_TRUE(hub->isEntryShown(SettingsHubEntry::TicketNumbering));
    EXPECT_TRUE(unnamedControls(hub).isEmpty()) << unnamedControls(hub).join(u", "_s).toStdString();

    // Rights follow the published member at once.
    await(rig.services.staff().set({{"id", 3}, {"role", "cashier"}, {"can_view_session_journal", false}}));
    // There is no wait here: once set() has been awaited, the page must already show the new
    // member's entries. The cashier role removes ticket numbering and the explicit false removes
    // the journal.
    EXPECT_FALSE(hub->isEntryShown(SettingsHubEntry::SessionJournal));
    EXPECT_FALSE(hub->isEntryShown(SettingsHubEntry::TicketNumbering));

    const std::pair<SettingsHubEntry, const char *> targets[] = {
        {SettingsHubEntry::Printer, "PrinterSettingsScreen"},
        {SettingsHubEntry::Scale, "ScaleSettingsScreen"},
        {SettingsHubEntry::Scanner, "ScannerSettingsScreen"},
        {SettingsHubEntry::TicketNumbering, "TicketSettingsScreen"},
        {SettingsHubEntry::Catalog, "CatalogScreen"},
        {SettingsHubEntry::Updates, "UpdatesScreen"},
    };
    // Each round has to return to depth 1, or the depth of 2 expected next would be wrong. A
    // finished page may leave the stack after finish() returns, hence the wait at the end.
    for (const auto &[entry, className] : targets) {
        hub->openEntry(entry);
        ASSERT_EQ(window.navigator()->depth(), 2) << className;
        // The name comes from the meta-object, so the catalogue and updates pages can be
        // recognised without including their headers.
        EXPECT_STREQ(window.navigator()->currentPage()->metaObject()->className(), className);
        window.navigator()->currentPage()->finish();
        ASSERT_TRUE(waitUntil([&] { return window.navigator()->depth() == 1; }));
    }
    settle(rig.database);
}

// The stored member has no right to print sessions, so that line starts with "Non". The answer to
// the refresh grants it, and the open dialog must change its text in place. The name is not part
// of the answer and has to stay.
TEST(SettingsScreens, TheRightsDialogRefreshesFromTheBackOffice)
{
    ScreensRig rig;
    rig.backOffice.setRoute("GET", u"/staff/:id"_s, [](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"staff", {{"id", 3}, {"can_print_sessions", true}}}});
    });
    MainWindow window;
    SettingsScreen *hub = rig.showHub(window);
    hub->openEntry(SettingsHubEntry::EmployeeRights);
    EmployeeRightsDialog *dialog = nullptr;
    // The dialog may appear after openEntry() has returned, so it is searched for until it is
    // there. The assignment inside the condition keeps the pointer for the steps below.
    ASSERT_TRUE(waitUntil([&] { return (dialog = window.findChild<EmployeeRightsDialog *>()) != nullptr; }));
    auto *line = dialog->findChild<QLabel *>(u"employeeRightsLine2"_s);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), u"Impression des sessions: Non"_s);
    EXPECT_TRUE(unnamedControls(dialog).isEmpty()) << unnamedControls(dialog).join(u", "_s).toStdString();
    auto *refresh = dialog->findChild<QPushButton *>(u"employeeRightsRefresh"_s);
    ASSERT_NE(refresh, nullptr);
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return line->text() == u"Impression des sessions: Oui"_s; }));
    EXPECT_EQ(dialog->findChild<QLabel *>(u"employeeRightsLine0"_s)->text(), u"Employé: Nadia Alaoui"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"employeeRightsClose"_s), Qt::LeftButton);
    // Waits until the dialog is no longer a child of the window, which asks for more than its
    // being hidden.
    ASSERT_TRUE(waitUntil([&] { return window.findChild<EmployeeRightsDialog *>() == nullptr; }));
    settle(rig.database);
}

// Only visible controls are examined, so the printer page is brought into several states and
// checked in each. The scale and ticket pages are pushed on top afterwards, each once its
// controller has loaded.
TEST(SettingsScreens, PagesNameEveryControl)
{
    ScreensRig rig;
    rig.addPrinter(1, u"Cuisine"_s, true, u"192.168.1.31"_s);
    MainWindow window;
    window.resize(1366, 768);
    window.show();

    auto *printer = new PrinterSettingsScreen(rig.services, rig.printing());
    window.navigator()->push(printer);
    ASSERT_TRUE(waitUntil([&] { return printer->controller().serverPrinters().size() == 1; }));
    // The print queue is offered here to whoever reached the settings; only the menus ask for the
    // right to see it.
    EXPECT_TRUE(printer->findChild<QWidget *>(u"printer_queue"_s)->isVisibleTo(printer));
    // Replaces the manager with a cashier while the page is open; the queue line must stay.
    await(rig.services.staff().set({{"id", 3}, {"role", "cashier"}, {"can_access_settings", true}}));
    EXPECT_TRUE(printer->findChild<QWidget *>(u"printer_queue"_s)->isVisibleTo(printer));

    // No printer in the spooler: a free field and the line that says so.
    ASSERT_EQ(printer->controller().form().connection, u"usb"_s);
    EXPECT_TRUE(printer->findChild<QLineEdit *>(u"printer_windows_field"_s)->isVisibleTo(printer));
    EXPECT_TRUE(printer->findChild<QWidget *>(u"printer_windows_empty"_s)->isVisibleTo(printer));
    EXPECT_FALSE(printer->findChild<QComboBox *>(u"printer_windows_list"_s)->isVisibleTo(printer));
    // A stored Bluetooth connection marks no segment and shows the Bluetooth fields.
    printer->controller().setConnection(u"bluetooth"_s);
    for (const char *segment : {"printer_connection_usb", "printer_connection_network"})
        EXPECT_FALSE(printer->findChild<QPushButton *>(QString::fromUtf8(segment))->isChecked()) << segment;
    EXPECT_TRUE(printer->findChild<QLineEdit *>(u"printer_bluetooth_address"_s)->isVisibleTo(printer));
    // The click goes from the segment to the form, the opposite way to setConnection() above,
    // which went from the form to the segments.
    printer->findChild<QPushButton *>(u"printer_connection_network"_s)->click();
    EXPECT_EQ(printer->controller().form().connection, u"network"_s);
    // The header field holds at most 500 characters, whatever is pasted.
    auto *header = printer->findChild<QPlainTextEdit *>(u"printer_header"_s);
    // Setting the text from code involves no key press, so the limit has to work on the text
    // itself. Field and form are both measured, as otherwise the page could show more than it
    // would save.
    header->setPlainText(QString(620, u'x'));
    EXPECT_EQ(header->toPlainText().size(), 500);
    EXPECT_EQ(printer->controller().form().header.size(), 500);

    // Each connection shows fields of its own, hence one check for each. In the network round the
    // port field is opened too; togglePort() flips the state, so it is called only when the field
    // is closed.
    for (const QString &connection : {u"usb"_s, u"network"_s, u"bluetooth"_s}) {
        printer->controller().setConnection(connection);
        if (connection == u"network"_s && !printer->controller().isPortShown())
            printer->controller().togglePort();
        EXPECT_TRUE(unnamedControls(printer).isEmpty())
            << connection.toStdString() << ": " << unnamedControls(printer).join(u", "_s).toStdString();
    }

    auto *scale = new ScaleSettingsScreen(rig.services);
    window.navigator()->push(scale);
    ASSERT_TRUE(waitUntil([&] { return scale->controller().isLoaded(); }));
    EXPECT_TRUE(unnamedControls(scale).isEmpty()) << unnamedControls(scale).join(u", "_s).toStdString();

    auto *tickets = new TicketSettingsScreen(rig.services);
    window.navigator()->push(tickets);
    ASSERT_TRUE(waitUntil([&] { return tickets->controller().isLoaded(); }));
    EXPECT_TRUE(unnamedControls(tickets).isEmpty()) << unnamedControls(tickets).join(u", "_s).toStdString();
    settle(rig.database);
}

// Every switch of the settings pages is the kit's switch, which assistive tools see as a check box
// named by its line's title whose action toggles it, and a tap anywhere on its line toggles it, as
// on the switch itself: its title, its subtitle, its icon, the room around them. Only the small
// switch at the line's end answered a tap.
TEST(SettingsScreens, ATapAnywhereOnASwitchLineTogglesItsSwitch)
{
    ScreensRig rig;
    MainWindow window;
    SettingsScreen *hub = rig.showHub(window);
    ASSERT_TRUE(waitUntil([&] { return hub->controller().isLoaded(); }));
    // The pages are built here so that the table below can point at them, but each is pushed only
    // when the loop reaches its first line.
    auto *printer = new PrinterSettingsScreen(rig.services, rig.printing());
    auto *scale = new ScaleSettingsScreen(rig.services);
    auto *scanner = new ScannerSettingsScreen(rig.services);

    // The name is the object name of the line; its switch and title are found by adding _switch
    // and _title. Two pages use device_enabled, so the search starts from the page and not from
    // the window.
    struct Line
    {
        QWidget *page;
        QString name;
    };
    // The lines of one page stand together. The loop pushes a page whenever it is not the current
    // one, so returning to an earlier page would push it a second time.
    const Line lines[] = {
        {hub, u"settings_start_with_system"_s}, {hub, u"settings_auto_updates"_s},
        {printer, u"printer_receipt_printing"_s}, {printer, u"printer_preview"_s},
        {printer, u"printer_server_layout"_s},  {printer, u"printer_open_drawer"_s},
        {scale, u"device_enabled"_s},           {scanner, u"device_enabled"_s},
    };
    for (const Line &line : lines) {
        SCOPED_TRACE(QString(QString::fromUtf8(line.page->metaObject()->className()) + u' ' + line.name).toStdString());
        // The hub is current from the start, and any other page is current after its first line.
        // Only a change of page needs the push and the wait for its controller.
        if (window.navigator()->currentPage() != line.page) {
            window.navigator()->push(static_cast<Page *>(line.page));
            if (line.page == printer)
                ASSERT_TRUE(waitUntil([&] { return printer->controller().isLoaded(); }));
            else if (line.page == scale)
                ASSERT_TRUE(waitUntil([&] { return scale->controller().isLoaded(); }));
            else if (line.page == scanner)
                ASSERT_TRUE(waitUntil([&] { return scanner->controller().isLoaded(); }));
        }
        auto *row = line.page->findChild<QWidget *>(line.name);
        auto *toggle = line.page->findChild<QAbstractButton *>(line.name + u"_switch"_s);
        auto *title = line.page->findChild<QLabel *>(line.name + u"_title"_s);
        ASSERT_TRUE(row && toggle && title);
        // The position of the line is reliable only once the layouts have settled. They are
        // settled again after scrolling, because the tap points are computed from where the line
        // then lies.
        settleLayouts();
        // Climbs to the nearest scroll area and brings the line into view, since a tap aimed at a
        // place outside the visible part would miss it. A line without a scroll area around it is
        // left where it is.
        for (QWidget *around = row->parentWidget(); around; around = around->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(around)) {
                scroll->ensureWidgetVisible(row);
                break;
            }
        }
        settleLayouts();

        QAccessibleInterface *named = QAccessible::queryAccessibleInterface(toggle);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->role(), QAccessible::CheckBox);
        EXPECT_EQ(named->text(QAccessible::Name), title->text());
        EXPECT_GE(toggle->width(), Theme::minimumTouchTarget);
        EXPECT_GE(toggle->height(), Theme::minimumTouchTarget);

        const QRect place = taps::placeOf(row);
        const bool leftToRight = row->layoutDirection() == Qt::LeftToRight;
        // The points are the middle of the title, a place 4 pixels inside the edge where the line
        // begins, and the middle of the switch. In a right-to-left layout the line begins on the
        // right.
        const QPoint spots[] = {
            taps::placeOf(title).center(),
            {leftToRight ? place.left() + 4 : place.right() - 4, place.center().y()},
            taps::placeOf(toggle).center(),
        };
        // The state is read again before each tap, because each tap must flip it. If both the line
        // and its switch handled the same tap, the state would flip twice and end where it began.
        for (const QPoint spot : spots) {
            const bool on = toggle->isChecked();
            taps::at(&window, spot);
            EXPECT_TRUE(waitUntil([&] { return toggle->isChecked() != on; }))
                << "a tap at " << spot.x() << "," << spot.y();
        }
        const bool on = toggle->isChecked();
        ASSERT_TRUE(named->actionInterface());
        // Toggles through the accessibility interface, with no pointer involved, as an assistive
        // tool would.
        named->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_TRUE(waitUntil([&] { return toggle->isChecked() != on; })) << "the accessible action";
    }
    settle(rig.database);
}

// Scrolling the printer page with a mouse wheel once switched "Ticket de préparation" to the print
// agent as it passed under the pointer; the next save would have stopped kitchen printing.
TEST(SettingsScreens, AWheelOverAClosedDropDownScrollsThePageAndNeverChangesTheSetting)
{
    ScreensRig rig;
    MainWindow window;
    // A low window leaves the page more content than it can show, so there is something to scroll.
    window.resize(1024, 600);
    window.show();
    // Further down the drop-down is given the focus, and hasFocus() is true only in an active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *printer = new PrinterSettingsScreen(rig.services, rig.printing());
    window.navigator()->push(printer);
    ASSERT_TRUE(waitUntil([&] { return printer->controller().isLoaded(); }));
    auto *preparation = printer->findChild<QComboBox *>(u"printer_preparation_mode"_s);
    ASSERT_NE(preparation, nullptr);
    auto *page = printer->findChild<QScrollArea *>(u"printer_settings_list"_s);
    ASSERT_NE(page, nullptr);
    // Strong focus comes by click or Tab. With Qt::WheelFocus the first turn would give the
    // drop-down the focus, and it would then answer the following turns itself.
    EXPECT_EQ(preparation->focusPolicy(), Qt::StrongFocus) << "a wheel alone does not give it the focus";

    // The index shown and the value in the form are both remembered, as a change could reach one
    // and not the other.
    const QString mode = printer->controller().form().preparationPrintMode;
    const int index = preparation->currentIndex();
    const int scrolled = page->verticalScrollBar()->value();
    const QPointF centre = QRectF(preparation->rect()).center();
    // The events are sent to the drop-down itself, with a negative vertical angle, which scrolls
    // down. It has to leave them unhandled, so that Qt passes them on to its parents until the
    // scroll area takes them.
    for (int turn = 0; turn < 3; ++turn) {
        QWheelEvent wheel(centre, preparation->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(preparation, &wheel);
    }
    EXPECT_EQ(preparation->currentIndex(), index);
    EXPECT_EQ(printer->controller().form().preparationPrintMode, mode);
    EXPECT_GT(page->verticalScrollBar()->value(), scrolled) << "the page scrolled instead";

    // Tapped first, the drop-down is the one the wheel is for.
    preparation->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(preparation->hasFocus());
    // The same event as before; only the focus is different. Now the index has to change, which
    // also shows that such an event is able to change it.
    QWheelEvent wheel(centre, preparation->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(preparation, &wheel);
    EXPECT_NE(preparation->currentIndex(), index);
    settle(rig.database);
}

// Follows the text from a tap on a field, through the keys that come up, to the controller's form.
// The network connection is chosen and the port opened first, since both fields must be visible to
// be tapped.
TEST(SettingsScreens, ThePrintersFieldsAreTypedOnTheTillsOwnKeys)
{
    ScreensRig rig;
    MainWindow window;
    window.resize(1366, 768);
    window.show();
    auto *printer = new PrinterSettingsScreen(rig.services, rig.printing());
    window.navigator()->push(printer);
    ASSERT_TRUE(waitUntil([&] { return printer->controller().isLoaded(); }));
    printer->findChild<QPushButton *>(u"printer_connection_network"_s)->click();
    if (!printer->controller().isPortShown())
        printer->controller().togglePort();
    // The first argument is the field that gets the text, the second the widget that receives the
    // click; they differ for the header, whose viewport takes the mouse. The names are accessible
    // names of keys, pressed in order. A failed ASSERT leaves only this lambda, so the test still
    // goes on to the check after the call.
    const auto type = [&](QWidget *field, QWidget *tapped, const QStringList &names) {
        // Scrolled into sight first, as a finger finds it.
        printer->findChild<QScrollArea *>(u"printer_settings_list"_s)->ensureWidgetVisible(field);
        QTest::mouseClick(tapped, Qt::LeftButton);
        QWidget *keys = FieldKeyboard::keyboardOf(field);
        ASSERT_NE(keys, nullptr);
        // The keys take room away from the page. Field and viewport are both turned into global
        // coordinates, so that they can be compared although they lie at different depths.
        QWidget *viewport = printer->findChild<QScrollArea *>(u"printer_settings_list"_s)->viewport();
        EXPECT_TRUE(QRect(viewport->mapToGlobal(QPoint()), viewport->size())
                        .contains(QRect(field->mapToGlobal(QPoint()), field->size())))
            << field->objectName().toStdString() << " stays in sight above the keys";
        for (const QString &name : names) {
            QPushButton *found = nullptr;
            // The keys are searched afresh for each name, because a press may change which of them
            // are on show. A hidden key with the right name is passed over.
            for (QPushButton *key : keys->findChildren<QPushButton *>()) {
                if (key->accessibleName() == name && key->isVisible())
                    found = key;
            }
            ASSERT_NE(found, nullptr) << name.toStdString();
            QTest::mouseClick(found, Qt::LeftButton);
        }
    };
    auto *host = printer->findChild<QLineEdit *>(u"printer_host"_s);
    // Emptied from code, so that whatever the form holds afterwards came from the keys.
    host->clear();
    type(host, host, {u"p"_s, u"o"_s, u"s"_s});
    EXPECT_EQ(printer->controller().form().host, u"pos"_s);
    auto *port = printer->findChild<QLineEdit *>(u"printer_port"_s);
    port->clear();
    // The keys type 910000 and the sixth digit is refused, which leaves 91000. The field limits
    // the number of digits and not the value; the range is applied when the port is saved.
    type(port, port, {u"9"_s, u"1"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s});
    EXPECT_EQ(printer->controller().form().port, u"91000"_s) << "five digits at most, as the field allows";
    // The header is written on several lines: enter starts the next one.
    auto *header = printer->findChild<QPlainTextEdit *>(u"printer_header"_s);
    header->clear();
    // The enter key has to insert a line break here, which reaches the form as \n between the two
    // letters.
    type(header, header->viewport(), {u"a"_s, u"⏎"_s, u"b"_s});
    EXPECT_EQ(printer->controller().form().header, u"a\nb"_s);
    settle(rig.database);
}

// Renders every page of this group with stored data in it. One options object serves all the
// calls, so its settle function must be changed whenever the next page is of another type.
// Problems are gathered and checked once at the end, so a page that fails does not keep the later
// ones from being rendered.
TEST(SettingsScreens, Screenshots)
{
    ScreensRig rig;
    rig.addPrinter(1, u"Cuisine chaude — four à bois"_s, true, u"192.168.1.31"_s);
    rig.addPrinter(2, u"Caisse"_s, false, u""_s);
    // Stored before any page is built, because the pages read these values while they load.
    await(rig.services.settings().setPrinterConfig(
        {{"connection", "network"}, {"host", "192.168.1.40"}, {"width_mm", 80}, {"receipt_header", "Café Atlas"}}));
    await(rig.services.settings().setScaleEnabled(true));
    await(rig.services.settings().setScaleMode(u"bridge"_s));
    await(rig.services.settings().setPendingTicketNumberMode(u"local"_s));
    await(rig.services.settings().setTicketNumberMode(u"local"_s));

    ScreenshotOptions options;
    options.services = &rig.services;
    // Each is opened over the screen it came from, with its way back.
    options.pushed = true;
    QStringList problems;

    // Runs on the widget to be pictured. Without the wait the picture could show the hub before
    // its stored values are read, when the offline switch is still hidden.
    options.settle = [](QWidget *shown) {
        auto *hub = qobject_cast<SettingsScreen *>(shown);
        ASSERT_NE(hub, nullptr);
        ASSERT_TRUE(waitUntil([hub] { return hub->controller().isLoaded(); }));
    };
    problems += renderScreenshots(u"settings_hub"_s, [&] {
        return new SettingsScreen(rig.services, {&rig.prompter, &rig.startup});
    }, options);

    // Cleared because the function above expects the hub page and would fail on the dialog.
    options.settle = {};
    problems += renderScreenshots(
        u"settings_employee_rights"_s,
        [&](MainWindow &window) -> QWidget * {
            // The dialog needs a hub controller but no hub page, so one is put together here. It
            // takes the window as its parent and so stays alive as long as the window the dialog
            // is shown in.
            SettingsHubController::Services hub;
            hub.settings = &rig.services.settings();
            hub.staff = &rig.services.staff();
            hub.api = [&]() -> ZantoApi & { return rig.services.api(); };
            hub.startup = &rig.startup;
            hub.prompter = &rig.prompter;
            hub.strings = [&] { return rig.services.strings(); };
            auto *controller = new SettingsHubController(std::move(hub), &window);
            return new EmployeeRightsDialog(&window, *controller, rig.services);
        },
        options);

    options.settle = [](QWidget *shown) {
        auto *page = qobject_cast<PrinterSettingsScreen *>(shown);
        ASSERT_NE(page, nullptr);
        // Waits for the two rows added above, so the printer list is filled when the picture is
        // taken.
        ASSERT_TRUE(waitUntil([page] { return page->controller().serverPrinters().size() == 2; }));
        page->controller().togglePort();
    };
    problems += renderScreenshots(u"settings_printer"_s, [&] {
        return new PrinterSettingsScreen(rig.services, rig.printing());
    }, options);

    // The printer's address typed on the till's keys: the page scrolls it into sight above them.
    options.settle = [](QWidget *shown) {
        auto *page = qobject_cast<PrinterSettingsScreen *>(shown);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitUntil([page] { return page->controller().serverPrinters().size() == 2; }));
        auto *host = page->findChild<QLineEdit *>(u"printer_host"_s);
        // The field is scrolled into view first, so that the click reaches it. The keys must be up
        // when this function returns, as they are what this picture is about.
        page->findChild<QScrollArea *>(u"printer_settings_list"_s)->ensureWidgetVisible(host);
        QTest::mouseClick(host, Qt::LeftButton);
        ASSERT_NE(FieldKeyboard::keyboardOf(host), nullptr);
    };
    problems += renderScreenshots(u"settings_printer_keys"_s, [&] {
        return new PrinterSettingsScreen(rig.services, rig.printing());
    }, options);

    // Both device pages get these timings. The first is an hour, far longer than a run lasts, so
    // whatever waits for it does not happen while the pictures are taken.
    const DeviceBridgeTiming slow{1h, 2s, 5s};
    options.settle = [](QWidget *shown) {
        // Cast to the type that the scale and scanner pages share, so this one function serves
        // both calls below.
        auto *page = qobject_cast<DeviceSettingsScreen *>(shown);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitUntil([page] { return page->controller().isLoaded(); }));
    };
    problems += renderScreenshots(u"settings_scale"_s, [&] { return new ScaleSettingsScreen(rig.services, {slow}); }, options);
    problems += renderScreenshots(u"settings_scanner"_s, [&] { return new ScannerSettingsScreen(rig.services, {slow}); },
                                  options);

    options.settle = [](QWidget *shown) {
        auto *page = qobject_cast<TicketSettingsScreen *>(shown);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitUntil([page] { return page->controller().isLoaded(); }));
    };
    problems += renderScreenshots(u"settings_ticket_numbering"_s, [&] { return new TicketSettingsScreen(rig.services); },
                                  options);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    settle(rig.database);
}
