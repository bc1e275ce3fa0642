// ctest-cost: 40
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "printing/print_queue_actions.h"
#include "printing/print_service.h"
#include "printing/ticket_preview_html.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/fake_prompter.h"
#include "support/printer_notice.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/buttons.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/icons.h"
#include "ui/kit/info_dialog.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/pick_dialog.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/snack_bar.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/tap_frame.h"
#include "ui/kit/theme.h"
#include "ui/language_dialog.h"
#include "ui/printing/print_queue_dialog.h"
#include "ui/ticket_preview_dialog.h"
#include "ui/sales/sales_screen.h"
#include "ui/startup_error_screen.h"
#include "ui/tables/tables_screen.h"
#include "ui/terminal_revoked_screen.h"

#include <QDateTime>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Puts each problem on a line of its own, so one failed expectation shows the whole list. An empty
// list is how renderScreenshots reports success, which is why the tests check isEmpty() and print
// this text only on failure.
QString joined(const QStringList &problems)
{
    return problems.join(u'\n');
}

// Asks for the language at every call instead of keeping a copy. The builders below call it while
// they build their widget, so the texts match whatever language screenshotLanguage() gives at that
// moment.
AppStrings shotStrings()
{
    return AppStrings::of(screenshotLanguage());
}

// Records nothing and prints nothing: the dialog only needs answers to draw itself.
class StillActions final : public PrintQueueActions
{
public:
    // The rows the dialog lists come from the container's own print service.
    PrintService *rows = nullptr;

    // The one call that is forwarded rather than answered here. rows is used without a null check,
    // so it must be set before a dialog starts watching; PrintQueueDialogWithRows sets it in its
    // builder, just before it makes the dialog.
    WatchHandle watchQueue(std::function<void(const std::vector<PrintOutboxData> &)> listener,
                           std::function<void(const QString &)> onError) override
    {
        return rows->watchQueue(std::move(listener), std::move(onError));
    }
    QCoro::Task<bool> printPaused() override { co_return false; }
    QCoro::Task<void> setPrintPaused(bool) override { co_return; }
    QCoro::Task<bool> retryJob(qint64) override { co_return false; }
    QCoro::Task<int> retryAll() override { co_return 0; }
    QCoro::Task<void> deleteJob(qint64) override { co_return; }
    QCoro::Task<void> clearQueue() override { co_return; }
    // A fixed printer in the connection, host and port form. Its host and port are those named in
    // the error of the first job in PrintQueueDialogWithRows; change both together, or the picture
    // contradicts itself.
    QCoro::Task<Json> effectivePrinter() override
    {
        co_return Json{{"connection", "network"}, {"host", "192.168.1.50"}, {"port", 9100}};
    }
};

// Shared by the ticket preview, which takes it as JSON, and by the print queue rows, which store
// it as text. The sums hold: each line_total is quantity times unit_price (2 x 95 = 190), and the
// eight lines add up to 657, the subtotal and the total. One Arabic item among the French ones
// puts both writing directions on the same ticket.
Json receiptPayload()
{
    return Json::parse(R"({"type":"receipt",
        "restaurant":{"name":"Chez Nous","address":"12 rue des Oliviers, Casablanca","phone":"0522 00 00 00"},
        "order":{"reference":"T-1042","table":"Terrasse 4","created_at":"2026-12-14T12:30:00Z",
          "items":[
            {"name":"Tajine d'agneau aux pruneaux","quantity":2,"unit_price":95,"line_total":190},
            {"name":"طاجين الدجاج بالليمون","quantity":1,"unit_price":85,"line_total":85},
            {"name":"Couscous royal","quantity":1,"unit_price":120,"line_total":120},
            {"name":"Thé à la menthe","quantity":4,"unit_price":15,"line_total":60},
            {"name":"Pastilla au poulet","quantity":1,"unit_price":70,"line_total":70},
            {"name":"Jus d'orange pressé","quantity":3,"unit_price":20,"line_total":60},
            {"name":"Corne de gazelle","quantity":6,"unit_price":8,"line_total":48},
            {"name":"Eau minérale 1,5 L","quantity":2,"unit_price":12,"line_total":24}],
          "subtotal":657,"total":657,"payment_method":"cash"}})");
}

// Gives each test its own service container, printer actions and prompter, since gtest builds a
// new fixture per test. The ShellFixture base is built before these members, so makeServices() can
// be called in an initializer, and it is destroyed after them, so actions and prompter go before
// the base does.
struct KitScreenshots : ::testing::Test, ShellFixture
{
    ServiceContainer &shell = makeServices();
    StillActions actions;
    FakePrompter prompter;

    // Writes a row straight into the outbox table instead of asking the print service to print, so
    // a job can be given any status without having lived through it. The insert is awaited: the
    // row is stored when this returns.
    void addJob(const QString &type, const QString &status, const QString &payload,
                qint64 attempts, std::optional<QString> lastError)
    {
        PrintOutboxCompanion job;
        job.type = type;
        job.status = status;
        job.payloadJson = payload;
        job.attempts = attempts;
        // Without an error the field is left unassigned rather than set to an empty text.
        if (lastError)
            job.lastError = *lastError;
        // Ages the job by one minute per attempt: 5 attempts give a job created five minutes ago,
        // 0 attempts one created now. The rows so get plausible and mostly different times, though
        // these move with the clock from run to run.
        job.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60 * attempts);
        await(database.insert(database.printOutbox(), job));
    }
};

} // namespace

TEST_F(KitScreenshots, AppBarButtonsAndIcons)
{
    const QStringList problems = renderScreenshots(u"kit_buttons"_s, []() -> QWidget * {
        const AppStrings strings = shotStrings();
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *bar = new AppBar(strings.printQueue(), column);
        // The bar sits in a plain widget here, not in a Page on the navigator's stack, so its back
        // control is switched on by hand to appear in the picture.
        bar->setBackVisible(true);
        bar->setBackText(strings.close());
        bar->addAction(iconButton(Icon::Sync, strings.sync(), bar));
        bar->addAction(iconButton(Icon::Language, strings.language(), bar));
        bar->addAction(iconButton(Icon::Logout, strings.close(), bar));
        layout->addWidget(bar);
        auto *body = new QVBoxLayout;
        body->setContentsMargins(24, 24, 24, 24);
        body->setSpacing(12);
        QPushButton *filled = Buttons::filled(strings.rePair(), column);
        filled->setIcon(iconFor(Icon::QrCode, Theme::onPrimary()));
        body->addWidget(filled);
        QPushButton *outlined = Buttons::outlined(strings.printQueueRetryAll(), column);
        outlined->setIcon(iconFor(Icon::Refresh, Theme::primary()));
        body->addWidget(outlined);
        body->addWidget(Buttons::text(strings.pairingRetry(), column));
        auto *icons = new QHBoxLayout;
        // Walks the enumeration by number, so it relies on the icons being numbered without gaps
        // from 0 and on DeleteSweep being the last. An icon added after DeleteSweep is not drawn
        // until this bound is moved.
        for (int i = 0; i <= int(Icon::DeleteSweep); ++i) {
            auto *glyph = new QLabel(column);
            // The layout direction is passed in because a label does not mirror its pixmap: an
            // icon that points somewhere has to be drawn for the direction already.
            glyph->setPixmap(Icons::pixmap(Icon(i), Theme::onSurface(), 24,
                                           QGuiApplication::layoutDirection()));
            icons->addWidget(glyph);
            // Closes a row after every sixteenth glyph (i = 15, 31, and so on) and starts the
            // next. The stretch takes up the spare width, so glyphs stay together at the leading
            // edge.
            if (i % 16 == 15) {
                icons->addStretch(1);
                body->addLayout(icons);
                icons = new QHBoxLayout;
            }
        }
        // Finishes the row still open when the loop ends. If the number of icons is a multiple of
        // sixteen, this row holds the stretch alone; it is added all the same, so that the column
        // owns it.
        icons->addStretch(1);
        body->addLayout(icons);
        body->addWidget(PlainLabel::create(strings.terminalRevokedMessage(), column));
        body->addStretch(1);
        layout->addLayout(body, 1);
        return column;
    });
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
}

TEST_F(KitScreenshots, SnackBar)
{
    const QStringList problems = renderScreenshots(
        u"kit_snack_bar"_s, [](MainWindow &window) -> QWidget * {
            // A minute is meant to outlast the taking of the pictures, so the bar does not time
            // out halfway. It is set before the bar is shown, while the defaults can still apply
            // to it.
            window.messenger()->setDefaultDurations(std::chrono::minutes(1), std::chrono::minutes(1));
            auto *page = new Page;
            window.navigator()->push(page);
            const AppStrings strings = shotStrings();
            showDismissibleSnackBar(window.messenger(), strings.close(), strings.printFailed());
            return page;
        });
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
}

TEST_F(KitScreenshots, Screens)
{
    ScreenshotOptions options;
    options.services = &shell;
    // Holds functions rather than widgets: nothing is built until renderScreenshots asks for it,
    // and the screens then share the fixture's container, the same one given in the options.
    const std::pair<QString, std::function<QWidget *()>> screens[] = {
        {u"terminal_revoked"_s, [this] { return new TerminalRevokedScreen(shell); }},
        {u"placeholder_sales"_s, [this] { return new SalesScreen(shell); }},
        {u"placeholder_tables"_s, [this] { return new TablesScreen(shell); }},
    };
    for (const auto &[name, make] : screens) {
        // Names the screen in any failure message. The expectation below does not stop the loop,
        // so one bad screen leaves the others still drawn and checked.
        SCOPED_TRACE(name.toStdString());
        const QStringList problems = renderScreenshots(name, make, options);
        EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
    }
}

TEST_F(KitScreenshots, StartupErrorScreen)
{
    const QStringList problems = renderScreenshots(u"startup_error"_s, []() -> QWidget * {
        // The text is fixed and does not follow the screenshot language. It mixes a sentence, the
        // database's own English message and a long path with few places to break, which is hard
        // on line wrapping.
        return new StartupErrorScreen(
            u"La base de données locale est illisible : database disk image is malformed "
            u"(C:\\ProgramData\\Tillo ZANTO\\data\\zanto.db)."_s);
    });
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
}

TEST_F(KitScreenshots, SharedDialogs)
{
    ScreenshotOptions options;
    options.services = &shell;
    // The table is run twice, first plain and then under the printer notice, so each function must
    // make a new dialog at every call and keep nothing between calls. The window it receives is
    // the one being pictured, and the dialog is made for that window.
    const std::pair<QString, std::function<QWidget *(MainWindow &)>> dialogs[] = {
        {u"dialog_confirm"_s,
         [](MainWindow &window) -> QWidget * {
             const AppStrings s = shotStrings();
             return new ConfirmDialog(&window, {s.printQueueClear(), s.printQueueClearConfirm(),
                                                s.printQueueClear(), s.cancel(), true, true});
         }},
        {u"dialog_info"_s,
         [](MainWindow &window) -> QWidget * {
             const AppStrings s = shotStrings();
             return new InfoDialog(&window, {s.terminalRevokedTitle(), s.terminalRevokedMessage(),
                                             s.close(), true});
         }},
        {u"dialog_pick"_s,
         [](MainWindow &window) -> QWidget * {
             const AppStrings s = shotStrings();
             return new PickDialog(&window, {s.table(),
                                             {u"Terrasse 1"_s, u"Terrasse 2"_s, u"صالة 3"_s,
                                              u"Salle 4"_s},
                                             2, s.save(), s.cancel(), true});
         }},
        {u"dialog_language"_s,
         [this](MainWindow &window) -> QWidget * {
             // The request comes from the application's own function instead of being written out
             // here, so the picture shows the languages the application really offers.
             return new PickDialog(&window, languagePickRequest(shell));
         }},
    };
    for (const auto &[name, make] : dialogs) {
        SCOPED_TRACE(name.toStdString());
        const QStringList problems = renderScreenshots(name, make, options);
        EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
    }
    // Met by the printer notice of the last sale, which stays until closed: the dialog keeps every
    // button whole and within a tap, and the notice keeps its own close and action within reach,
    // in every language and at every size.
    options.shots = screenshotShotsInEveryLanguage();
    // Set after the first loop on purpose: the plain pictures are taken without a notice, and the
    // second loop reuses the same options with the notice and the wider list of shots added.
    options.notice = carryPrinterNoticeOnto;
    for (const auto &[name, make] : dialogs) {
        SCOPED_TRACE(name.toStdString());
        // The suffix gives this round names of its own, so its pictures are told apart from the
        // plain ones of the same dialogs.
        const QStringList problems = renderScreenshots(name + u"_under_notice"_s, make, options);
        EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
    }
}

// The printer notice's whole message, opened by a tap on its message cut to a line or two: every
// line, its action and a close, over the sales screen's room, in every language and at every size.
TEST_F(KitScreenshots, ThePrinterNoticeWhole)
{
    ScreenshotOptions options;
    options.services = &shell;
    options.shots = screenshotShotsInEveryLanguage();
    // Opens the full message the way a person does. The notice must be there before it can be
    // looked up, and the tap must come before the wait for the dialog. The assertions work here
    // because the function returns void, but they leave only this function: the failure is
    // recorded while renderScreenshots carries on.
    options.settle = [](QWidget *shown) {
        carryPrinterNoticeOnto(shown);
        SnackBar *notice = SnackBarMessenger::of(shown)->current();
        ASSERT_NE(notice, nullptr);
        // Demands that the message is cut in every shot. A size wide enough to show it whole would
        // leave the button disabled and fail here, rather than in a wait for a dialog that cannot
        // open.
        ASSERT_TRUE(notice->messageButton()->isEnabled()) << "the message is cut, a tap shows it whole";
        notice->messageButton()->tap();
        // Searches from the window rather than from the page, since the dialog is laid over the
        // page and need not be among its children. The layouts are settled afterwards, once the
        // dialog exists.
        ASSERT_TRUE(waitUntil([shown] { return shown->window()->findChild<OverlayDialog *>(u"noticeWhole_dialog"_s); }));
        settleLayouts();
    };
    const QStringList problems = renderScreenshots(u"notice_whole"_s, [] { return new Page; }, options);
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
}

TEST_F(KitScreenshots, TicketPreviewDialog)
{
    const QStringList problems = renderScreenshots(
        u"dialog_ticket_preview"_s, [](MainWindow &window) -> QWidget * {
            const AppStrings s = shotStrings();
            // The labels for delivery and customer are handed over although the sample receipt has
            // no such fields; the item names come from the payload and stay the same in every
            // language.
            const QString html = ticketPreviewHtml(
                receiptPayload(), TicketPreviewLabels{s.delivery(), s.pickupOnSite(),
                                                      s.customerName(), s.customerPhone(),
                                                      s.deliveryAddress()});
            return new TicketPreviewDialog(&window, html, s);
        });
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
}

TEST_F(KitScreenshots, PrintQueueDialogWithRows)
{
    // The outbox column holds text, so the JSON is dumped once and shared by both receipt rows.
    const QString receipt = QString::fromStdString(receiptPayload().dump());
    // Together the five rows show the four statuses pending, printing, done and failed. Pending
    // appears twice: here after two attempts with an error, and last as a job not yet tried. The
    // two reports carry an empty object, so they are listed without any order reference.
    addJob(u"receipt"_s, u"pending"_s, receipt, 2, u"Imprimante injoignable (192.168.1.50:9100)."_s);
    addJob(u"preparation"_s, u"printing"_s,
           uR"({"order":{"reference":"T-1041","copy_number":2}})"_s, 1, std::nullopt);
    addJob(u"receipt"_s, u"done"_s, receipt, 1, std::nullopt);
    addJob(u"day_report"_s, u"failed"_s, u"{}"_s, 5, u"Papier épuisé."_s);
    addJob(u"session_report"_s, u"pending"_s, u"{}"_s, 0, std::nullopt);

    ScreenshotOptions options;
    options.services = &shell;
    // Runs on the dialog once it is shown. It awaits the load, then waits for the local rows,
    // which arrive through the queue watch.
    options.settle = [](QWidget *shown) {
        auto *dialog = qobject_cast<PrintQueueDialog *>(shown);
        ASSERT_NE(dialog, nullptr);
        await(dialog->load());
        // The 5 is the number of addJob calls above and has to change with them, or the wait ends
        // in failure.
        ASSERT_TRUE(waitUntil([dialog] { return dialog->localJobs().size() == 5; }));
    };
    const QStringList problems = renderScreenshots(
        u"dialog_print_queue"_s,
        [this](MainWindow &window) -> QWidget * {
            PrintQueueServices s;
            // Must come before the dialog is made, because StillActions passes the watch on
            // through this pointer. The fixture's members are handed over by address and outlive
            // the render call.
            actions.rows = &shell.printService();
            s.actions = &actions;
            s.settings = &shell.settings();
            s.prompter = &prompter;
            s.applicationVersion = [] { return std::optional<QString>(u"2.4.1"_s); };
            // The lambda captures nothing, so the coroutine has no captured state that could
            // vanish before it finishes. The answer is canned, and no server is needed for this
            // half of the dialog.
            s.serverJobs = []() -> QCoro::Task<Json> {
                co_return Json::parse(R"({"counts":{"pending":1,"failed":1},"jobs":[
                    {"status":"printed","type":"receipt","reference":"T-1040","printer":"Caisse"},
                    {"status":"failed","type":"receipt","reference":"T-1039","error":"Agent hors ligne"}]})");
            };
            return new PrintQueueDialog(&window, s, shotStrings());
        },
        options);
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
}

TEST(KitContrast, EveryBadgeAndTextColourReadsAtFourAndAHalfToOne)
{
    using Tone = Theme::Tone;
    // The tones are listed by hand, so a new one is checked only when added here. Each text colour
    // is measured twice, on its own badge and on the plain surface, because passing on one
    // background says nothing about the other.
    for (const Tone tone : {Tone::Neutral, Tone::Primary, Tone::Success, Tone::Warning, Tone::Error}) {
        SCOPED_TRACE(int(tone));
        EXPECT_GE(Theme::contrast(Theme::toneText(tone), Theme::toneBackground(tone)), 4.5);
        EXPECT_GE(Theme::contrast(Theme::toneText(tone), Theme::surface()), 4.5);
    }
    // Text first, background second. The last three pairs are written out as numbers rather than
    // taken from Theme, so a colour changed in those widgets must be changed here as well.
    const std::pair<QColor, QColor> pairs[] = {
        {Theme::onSurface(), Theme::surface()},
        {Theme::onSurface(), Theme::pageBackground()},
        {Theme::onSurfaceVariant(), Theme::surface()},
        {Theme::onSurfaceVariant(), Theme::pageBackground()},
        {Theme::primary(), Theme::surface()},
        {Theme::onPrimary(), Theme::primary()},
        {Theme::error(), Theme::surface()},
        {Theme::error(), Theme::toneBackground(Tone::Error)},
        {QColor(0xF5, 0xEF, 0xF7), QColor(0x32, 0x2F, 0x35)}, // snack bar message
        {QColor(0xD0, 0xBC, 0xFF), QColor(0x32, 0x2F, 0x35)}, // snack bar action
        {QColor(0x41, 0x0E, 0x0B), QColor(0xF9, 0xDE, 0xDC)}, // print queue pause banner
    };
    for (const auto &[text, background] : pairs)
        EXPECT_GE(Theme::contrast(text, background), 4.5) << text.name().toStdString() << " on "
                                                          << background.name().toStdString();
    // The stated status colours keep their hue and reach the ratio once darkened.
    for (const QColor stated : {QColor(0xEF, 0x6C, 0x00), QColor(0x38, 0x8E, 0x3C)}) {
        const QColor shade = Theme::readableOn(stated, Theme::surface());
        EXPECT_GE(Theme::contrast(shade, Theme::surface()), 4.5);
        // Hues are whole degrees, about 27 for the orange and 123 for the green. Two degrees leave
        // room for the rounding of darkened channels, while a shift to another colour still fails.
        EXPECT_NEAR(shade.hslHue(), stated.hslHue(), 2);
    }
    // Checks the measure itself at its two ends, since everything above depends on it. With
    // luminance from 0 to 1 and 0.05 added to both sides, black and white give 1.05 / 0.05 = 21,
    // and a colour on itself gives 1.
    EXPECT_NEAR(Theme::contrast(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(Theme::contrast(Qt::white, Qt::white), 1.0, 0.01);
}
