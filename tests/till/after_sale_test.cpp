#include "till/after_sale.h"

#include "data/local/order_inputs.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "providers.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/fake_printer.h"
#include "support/orders_fixture.h"
#include "support/shell_fixture.h"
#include "till/ticket_preview_prompter.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Answers the ticket preview as told and keeps what it was shown.
class FakeTicketPreview final : public TicketPreviewPrompter
{
public:
    explicit FakeTicketPreview(std::optional<bool> answer) : _answer(answer) {}

    QCoro::Task<std::optional<bool>> previewTicket(QString html) override
    {
        shown << html;
        co_return _answer;
    }

    QStringList shown;

private:
    std::optional<bool> _answer;
};

// The till's shared services over a fresh database and a fake back office, a fake printer as the
// local printer, preparation tickets printed here and previews on. No widget anywhere.
struct AfterSaleRig
{
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC)};
    ShellFixture shell;
    ServiceContainer *services = nullptr;
    FakePrinter printer;

    AfterSaleRig()
    {
        ServiceContainer::Overrides overrides;
        overrides.clock = &clock;
        services = &shell.makeServices(overrides);
        SettingsRepository &settings = services->settings();
        await(settings.setToken(u"terminal-token"_s));
        printer.start();
        Json printerConfig = Json::object();
        printerConfig["connection"] = "network";
        printerConfig["host"] = "127.0.0.1";
        printerConfig["port"] = printer.serverPort();
        await(settings.setPrinterConfig(printerConfig));
        await(settings.setPreparationPrintMode(u"local"_s));
        await(settings.setPrintPreviewEnabled(true));
    }

    QString recordOrder()
    {
        OrderInput input;
        input.items.push_back(cartLine(11, u"Tajine"_s, 2, 1250));
        input.preparationPrintMode = u"local"_s;
        return await(services->orders().createOrder(input));
    }

    std::size_t tickets(const QString &type)
    {
        ZantoDatabase &db = services->database();
        return await(db.select(db.printOutbox()).where(db.printOutbox().type == type).get()).size();
    }
};

struct PreviewCase
{
    const char *name;
    std::optional<bool> answer;
    bool printed;
};

} // namespace

// The settlement's receipt preview is asked through the prompter its screen hands in: declined,
// no receipt; unasked (the screen is gone), the receipt as without a preview. The kitchen's ticket
// goes out whatever the answer.
TEST(AfterSale, ASettlementAsksItsReceiptPreviewThroughThePrompterHandedIn)
{
    const PreviewCase cases[] = {
        {"printed", true, true},
        {"declined", false, false},
        {"its screen gone", std::nullopt, true},
    };
    AfterSaleRig rig;
    for (const PreviewCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString uuid = rig.recordOrder();
        const std::size_t receipts = rig.tickets(u"receipt"_s);
        const std::size_t preparations = rig.tickets(u"preparation"_s);
        FakeTicketPreview preview(c.answer);
        await(rig.services->afterSale().afterSettlement(uuid, true, u"local"_s, preview, AppStrings::of(u"fr"_s)));
        ASSERT_EQ(preview.shown.size(), 1);
        EXPECT_TRUE(preview.shown.first().contains(u"Tajine"_s)) << preview.shown.first().toStdString();
        EXPECT_EQ(rig.tickets(u"receipt"_s) - receipts, c.printed ? 1u : 0u);
        EXPECT_EQ(rig.tickets(u"preparation"_s) - preparations, 1u);
    }
}

// A split's preparation ticket is printed only when its preview says print; declined or unasked,
// nothing is printed and the caller is told.
TEST(AfterSale, ASplitPrintsItsPreparationOnlyWhenThePreviewSaysPrint)
{
    const PreviewCase cases[] = {
        {"printed", true, true},
        {"declined", false, false},
        {"its screen gone", std::nullopt, false},
    };
    AfterSaleRig rig;
    for (const PreviewCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString uuid = rig.recordOrder();
        const std::size_t preparations = rig.tickets(u"preparation"_s);
        FakeTicketPreview preview(c.answer);
        EXPECT_EQ(await(rig.services->afterSale().afterSplit(uuid, u"local"_s, preview, AppStrings::of(u"fr"_s))),
                  c.printed);
        EXPECT_EQ(preview.shown.size(), 1);
        EXPECT_EQ(rig.tickets(u"preparation"_s) - preparations, c.printed ? 1u : 0u);
    }

    await(rig.services->settings().setPrintPreviewEnabled(false));
    const QString unseen = rig.recordOrder();
    const std::size_t preparations = rig.tickets(u"preparation"_s);
    FakeTicketPreview preview(false);
    EXPECT_TRUE(await(rig.services->afterSale().afterSplit(unseen, u"local"_s, preview, AppStrings::of(u"fr"_s))));
    EXPECT_TRUE(preview.shown.isEmpty());
    EXPECT_EQ(rig.tickets(u"preparation"_s) - preparations, 1u);
}
