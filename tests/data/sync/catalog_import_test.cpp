// ctest-label: sync
#include "support/catalog_generator.h"
#include "support/sync_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Fixed terminal time; the expected clock offsets below are the server's time minus this one.
const QDateTime kNow(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);

Json smallCatalogue()
{
    CatalogShape shape;
    shape.items = 30;
    shape.options = 8;
    shape.customers = 4;
    return CatalogGenerator(shape).bootstrap();
}

// Collects the lines that open a log entry, one per recorded failure, and skips the context lines
// under them. A missing file gives an empty list, which the tests read as no failure.
QStringList logEntries(SyncFixture &f)
{
    QFile file(f.dir.filePath(u"catalog_error.log"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList entries;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // A time stamp such as 2026-03-14T09:05:07.120 has a dash at index 4 and a T at index 10;
    // checking these is enough to tell it from a context line.
    for (const QString &line : lines)
        if (line.size() > 19 && line[4] == u'-' && line[10] == u'T')
            entries << line;
    return entries;
}

// One old row in each of four tables. Afterwards the counts and item 7700 tell whether an import
// replaced the former catalogue or left it alone.
void seedCatalogue(SyncFixture &f)
{
    f.execute(uR"(
        INSERT INTO menus (id, name) VALUES (77, 'Ancienne carte');
        INSERT INTO items (id, menu_id, name) VALUES (7700, 77, 'Ancien plat');
        INSERT INTO zanto_tables (id, code, name) VALUES (770, 'X', 'Ancienne table');
        INSERT INTO printers (id, name) VALUES (70, 'Ancienne imprimante');
    )"_s);
}

} // namespace

TEST(CatalogImport, FullReloadReplacesEverythingFromTheBootstrapAnswer)
{
    SyncFixture f;
    f.clock.set(kNow);
    seedCatalogue(f);
    Json answer = smallCatalogue();
    // The items get different image addresses: a path from the root is completed with the server's
    // origin, a relative path is dropped, a full address is trimmed and kept, and blank text or no
    // member gives none.
    answer["menus"][0]["items"][0]["image_url"] = "/storage/a.png";
    answer["menus"][0]["items"][1]["image_url"] = "storage/relative.png";
    answer["menus"][0]["items"][2]["image_url"] = "  https://cdn.example.test/b.png ";
    // Missing members must fall back: the unit to piece, the active flag to true.
    answer["menus"][0]["items"][3].erase("unit");
    answer["menus"][0]["items"][3].erase("is_active");
    answer["menus"][0]["items"][3].erase("image_url");
    answer["menus"][0]["items"][5]["image_url"] = "   ";
    answer["menus"][0]["items"][4]["image_url"] = "/storage/a.png"; // the same picture twice
    answer["client"]["logo_url"] = "/storage/logo.png";
    f.server.bootstrapAnswer = answer;
    await(f.catalog->refreshCatalog());

    EXPECT_EQ(f.count(u"menus"_s), 2);
    EXPECT_EQ(f.count(u"categories"_s), 12);
    EXPECT_EQ(f.count(u"items"_s), 30);
    EXPECT_EQ(f.count(u"item_options"_s), 8);
    EXPECT_EQ(f.count(u"zanto_tables"_s), 12);
    EXPECT_EQ(f.count(u"staff"_s), 5);
    EXPECT_EQ(f.count(u"printers"_s), 2);
    EXPECT_EQ(f.count(u"customers"_s), 4);
    EXPECT_EQ(await(f.db.select(f.db.items()).where(f.db.items().id == 7700).count()), 0);

    const QString origin = f.server.origin();
    auto item = [&](int index) {
        const qint64 id = answer["menus"][0]["items"][index]["id"].get<qint64>();
        return await(f.db.select(f.db.items()).where(f.db.items().id == id).getSingle());
    };
    EXPECT_EQ(item(0).imageUrl, origin + u"/storage/a.png"_s);
    // No usable address is no address: NULL, never the empty text.
    EXPECT_EQ(item(1).imageUrl, std::nullopt);
    EXPECT_EQ(item(3).imageUrl, std::nullopt);
    EXPECT_EQ(item(5).imageUrl, std::nullopt);
    EXPECT_EQ(await(f.db.run([](Connection &c) {
                  return std::get<qint64>(
                      c.query(u"SELECT count(*) FROM items WHERE image_url = '' OR trim(image_url) = ''"_s).at(0).at(0));
              })),
              0);
    EXPECT_EQ(item(2).imageUrl, u"https://cdn.example.test/b.png"_s);
    EXPECT_EQ(item(3).unit, u"piece"_s);
    EXPECT_TRUE(item(3).isActive);
    // Prices arrive as decimals and are stored in cents, rounded: 0.29 * 100 gives
    // 28.999999999999996 in a double, which cutting off would turn into 28.
    EXPECT_EQ(item(0).priceCents, std::llround(answer["menus"][0]["items"][0]["price"].get<double>() * 100));
    EXPECT_EQ(f.cachedImages.count(origin + u"/storage/a.png"_s), 1);
    EXPECT_TRUE(f.cachedImages.contains(origin + u"/storage/logo.png"_s));
    EXPECT_TRUE(f.cachedImages.contains(u"https://cdn.example.test/b.png"_s));
    for (const QString &address : std::as_const(f.cachedImages))
        EXPECT_TRUE(address.startsWith(u"http"_s)) << address.toStdString();

    const auto printer = await(f.db.select(f.db.printers()).where(f.db.printers().id == 2).getSingle());
    EXPECT_EQ(printer.categoryIdsJson, u"[101]"_s);
    EXPECT_EQ(printer.categoryIds, u"[101]"_s);
    EXPECT_EQ(printer.usageLabelFr, u"Cuisine"_s);
    EXPECT_EQ(printer.updatedAt->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC));

    const Json config = f.config();
    EXPECT_EQ(config["currency"], "MAD");
    EXPECT_EQ(config["client"]["name"], "Restaurant Atlas");
    EXPECT_EQ(config["server_time"], "2026-03-14T12:00:30Z");
    // 12:00:30 from the server minus the terminal's 12:00:00.
    EXPECT_EQ(config["server_offset_seconds"], 30);
    EXPECT_EQ(config["data_owner"], "cloud");
    EXPECT_EQ(f.setting(u"catalog_revision"_s), u"rev-1"_s);
    EXPECT_EQ(f.setting(u"catalog_since"_s), u"2026-03-14T12:00:30Z"_s);
    EXPECT_EQ(f.setting(u"ticket_number_mode"_s), u"server"_s);
    EXPECT_TRUE(logEntries(f).isEmpty());
}

// An answer with neither menus nor tables is taken as nothing to import and leaves the catalogue
// as it was. As soon as one of them has content, the reload replaces menus, tables and printers
// together, so a part missing from the answer ends up empty.
TEST(CatalogImport, BootstrapShapesDecideWhatIsReplaced)
{
    struct Case
    {
        const char *name;
        Json answer;
        qint64 menus, tables, printers;
        bool configStored;
    };
    const Json table = {{"id", 1}, {"name", "Table 1"}};
    // The numbers are the menus, tables and printers left after starting from one seeded row each.
    // In the second case the old menu and printer go and the new table takes the old one's place:
    // 0, 1, 0.
    const Case cases[] = {
        {"empty menus and no tables: nothing changes", {{"menus", Json::array()}, {"printers", Json::array()}}, 1, 1, 1, false},
        {"tables without menus", {{"tables", {table}}}, 0, 1, 0, true},
        {"no printers member empties the printers", {{"menus", {{{"id", 1}}}}}, 1, 0, 0, true},
        {"printers not a list empty them too", {{"menus", {{{"id", 1}}}}, {"printers", "none"}}, 1, 0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncFixture f;
        seedCatalogue(f);
        f.server.bootstrapAnswer = c.answer;
        await(f.catalog->refreshCatalog());
        EXPECT_EQ(f.count(u"menus"_s), c.menus);
        EXPECT_EQ(f.count(u"zanto_tables"_s), c.tables);
        EXPECT_EQ(f.count(u"printers"_s), c.printers);
        EXPECT_EQ(f.setting(u"terminal_config"_s).has_value(), c.configStored);
        EXPECT_TRUE(logEntries(f).isEmpty());
    }
}

// The catalogue is written in one transaction, so a bad value in it brings the old rows back.
// Customers come after that transaction, so their failure leaves the new catalogue in place.
TEST(CatalogImport, EachFailureLeavesTheTablesAndWritesOneLogEntry)
{
    struct Case
    {
        const char *name;
        std::optional<FakeReply> reply;
        Json answer;
    };
    Json badId = smallCatalogue();
    // The bad id sits in the second menu, so a complete menu precedes it. Text that looks like a
    // number is refused, not converted.
    badId["menus"][1]["items"][3]["id"] = "12";
    Json badPrice = smallCatalogue();
    badPrice["menus"][0]["items"][0]["price"] = "12.50";
    Json twinPrinters = smallCatalogue();
    twinPrinters["printers"][1]["id"] = 1;
    Json badCustomers = smallCatalogue();
    badCustomers["customers"] = "none";
    const Case cases[] = {
        {"server error", FakeReply::withStatus(500), Json()},
        {"item id as text", std::nullopt, badId},
        {"price as text", std::nullopt, badPrice},
        {"two printers with one id", std::nullopt, twinPrinters},
        {"customers not a list (after the catalogue)", std::nullopt, badCustomers},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncFixture f;
        seedCatalogue(f);
        if (c.reply)
            f.server.overrideRoute("GET", u"/bootstrap"_s, *c.reply);
        else
            f.server.bootstrapAnswer = c.answer;
        EXPECT_THROW(await(f.catalog->refreshCatalog()), ZantoError);
        const QStringList entries = logEntries(f);
        EXPECT_EQ(entries.size(), 1);
        // The expectation hangs on the case's label: only the last one contains the word
        // customers, and rewording it would change what is checked.
        const bool afterTransaction = std::string(c.name).find("customers") != std::string::npos;
        EXPECT_EQ(await(f.db.select(f.db.items()).where(f.db.items().id == 7700).count()), afterTransaction ? 0 : 1);
        EXPECT_EQ(f.count(u"printers"_s), afterTransaction ? 2 : 1);
        // Neither is stored even when the catalogue went in, so an unfinished reload does not pass
        // for a complete one.
        EXPECT_FALSE(f.setting(u"terminal_config"_s).has_value());
        EXPECT_FALSE(f.setting(u"catalog_revision"_s).has_value());
    }
}

TEST(CatalogImport, LogEntriesAreTimeBlankErrorThenContext)
{
    SyncFixture f;
    f.clock.set(QDateTime(QDate(2026, 3, 14), QTime(9, 5, 7, 120), Qt::UTC));
    f.server.overrideRoute("GET", u"/bootstrap"_s, FakeReply::withStatus(500));
    // Two failures in a row check that the second entry is added to the file instead of replacing
    // the first.
    EXPECT_THROW(await(f.catalog->refreshCatalog()), HttpError);
    EXPECT_THROW(await(f.catalog->refreshCatalog()), HttpError);
    QFile file(f.dir.filePath(u"catalog_error.log"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    ASSERT_EQ(lines.size(), 5); // two entries of two lines, then the final break
    // The stamp uses the clock's local time, so the expected text is formatted the same way and
    // holds in other time zones.
    const QString stamp = f.clock.nowLocal().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    EXPECT_TRUE(lines[0].startsWith(stamp + u' ')) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(u"500"_s));
    EXPECT_TRUE(lines[1].contains(u"refreshCatalog"_s));
    EXPECT_TRUE(lines[2].startsWith(stamp + u' '));
    EXPECT_EQ(lines[4], QString());
}

// A change answer is merged in two layers: settings, currency and printers are taken over even for
// a known revision, menus only when the revision differs from the stored one.
TEST(CatalogChanges, MergesConfigurationAndPrintersAndWritesTheCatalogueOnlyForANewRevision)
{
    SyncFixture f;
    f.clock.set(kNow);
    f.server.bootstrapAnswer = smallCatalogue();
    await(f.catalog->refreshCatalog());
    f.cachedImages.clear();
    await(f.settings->setPendingTicketNumberMode(u"local"_s));

    // Same revision as stored, yet with a renamed item: the name must not reach the items table.
    const Json sameRevision = {{"revision", "rev-1"},
                               {"settings", {{"show_hold_order", false}, {"ticket_number_mode", "server"}}},
                               {"currency", "EUR"},
                               {"delivery_methods", "not a list"},
                               {"printers", {{{"id", 9}, {"name", "Bar"}}}},
                               {"menus", {{{"id", 1}, {"items", {{{"id", 1000}, {"name", "Renamed"}}}}}}},
                               {"server_time", "2026-03-14T11:59:50Z"}};
    f.server.catalogChangesAnswer = sameRevision;
    await(f.catalog->_refreshCatalogIfChanged());
    EXPECT_EQ(f.server.requestsTo("GET", u"/catalog/changes"_s).last().queryValue(u"since"_s), u"2026-03-14T12:00:30Z"_s);
    Json config = f.config();
    EXPECT_EQ(config["settings"]["show_hold_order"], false);
    EXPECT_EQ(config["settings"]["show_send_to_kitchen"], true); // not sent: kept
    EXPECT_EQ(config["currency"], "EUR");
    // A value that is not a list is ignored and the former single entry stays.
    EXPECT_EQ(config["delivery_methods"].size(), 1u);
    EXPECT_EQ(config["client"]["name"], "Restaurant Atlas");
    // 11:59:50 from the server is ten seconds behind the terminal's 12:00:00, so the offset turns
    // negative.
    EXPECT_EQ(config["server_offset_seconds"], -10);
    EXPECT_EQ(f.setting(u"ticket_number_mode"_s), u"server"_s); // a pending local choice wins
    // A printers member replaces the whole list even without a new revision, so two become one.
    EXPECT_EQ(f.count(u"printers"_s), 1);
    EXPECT_NE(await(f.db.select(f.db.items()).where(f.db.items().id == 1000).getSingle()).name, u"Renamed"_s);
    // The cursor follows the server's time even though this one is earlier than the 12:00:30
    // stored before.
    EXPECT_EQ(f.setting(u"catalog_since"_s), u"2026-03-14T11:59:50Z"_s);

    Json newRevision = {{"revision", "rev-2"},
                        {"menus", {{{"id", 1}, {"items", {{{"id", 1000}, {"name", "Renamed"}, {"image_url", "/p/1000.png"}}}}}}},
                        {"tables", {{{"id", 40}, {"name", "Terrasse 40"}, {"reservation", nullptr}}}}};
    f.server.catalogChangesAnswer = newRevision;
    await(f.catalog->_refreshCatalogIfChanged());
    const auto renamed = await(f.db.select(f.db.items()).where(f.db.items().id == 1000).getSingle());
    EXPECT_EQ(renamed.name, u"Renamed"_s);
    EXPECT_EQ(renamed.unit, u"piece"_s);
    EXPECT_EQ(f.count(u"items"_s), 30); // nothing deleted
    EXPECT_EQ(f.count(u"zanto_tables"_s), 13);
    EXPECT_EQ(f.count(u"printers"_s), 1); // no printers member: kept
    EXPECT_EQ(f.cachedImages, QStringList{f.server.origin() + u"/p/1000.png"_s});
    EXPECT_EQ(f.setting(u"catalog_revision"_s), u"rev-2"_s);
    EXPECT_EQ(f.setting(u"catalog_since"_s), u"2026-03-14T11:59:50Z"_s); // no server time: unchanged
    EXPECT_TRUE(logEntries(f).isEmpty());
}

// Settings and printers are saved before the catalogue. Item 1 is valid but 2.5 is no id, so the
// catalogue batch fails halfway and item 1 must vanish with it.
TEST(CatalogChanges, AFailureLateInTheStepKeepsEarlierStepsButNotTheCursor)
{
    SyncFixture f;
    f.setSetting(u"catalog_since"_s, u"2026-03-14T10:00:00Z"_s);
    f.setSetting(u"catalog_revision"_s, u"rev-1"_s);
    f.server.catalogChangesAnswer = Json{{"revision", "rev-2"},
                                         {"settings", {{"show_hold_order", false}}},
                                         {"printers", {{{"id", 3}, {"name", "Cuisine"}}}},
                                         {"menus", {{{"id", 1}, {"items", {{{"id", 1}}, {{"id", 2.5}}}}}}},
                                         {"server_time", "2026-03-14T12:00:00Z"}};
    EXPECT_THROW(await(f.catalog->_refreshCatalogIfChanged()), InvalidDataError);
    EXPECT_EQ(f.config()["settings"]["show_hold_order"], false);
    EXPECT_EQ(f.count(u"printers"_s), 1);
    EXPECT_EQ(f.count(u"items"_s), 0); // the catalogue batch is atomic
    // With the old revision and cursor kept, the next request asks again from 10:00:00 and still
    // sees rev-2 as new.
    EXPECT_EQ(f.setting(u"catalog_revision"_s), u"rev-1"_s);
    EXPECT_EQ(f.setting(u"catalog_since"_s), u"2026-03-14T10:00:00Z"_s);
}

TEST(CatalogConfig, FullReloadReplacesTheMapWithDefaultsAndServerCurrencyFallback)
{
    SyncFixture f;
    f.clock.set(kNow);
    // Earlier content that must vanish: a full reload builds the map anew, so neither stale nor
    // USD may survive.
    await(f.settings->saveTerminalConfig({{"stale", true}, {"currency", "USD"}}));
    await(f.catalog->_persistConfig({{"settings", {{"currency", "EUR"}, {"ticket_number_mode", "local"}}},
                                     {"server_time", "2026-03-14T11:59:58.900Z"}}));
    const Json config = f.config();
    // The whole map is compared, so a leftover or missing key fails as well. The currency comes
    // from the settings, as the answer has none at the top. The offset is -1.1 seconds, which is
    // stored as -1 and not lowered to -2.
    EXPECT_EQ(config, Json({{"currency", "EUR"},
                            {"currencies", Json::array()},
                            {"payment_currencies", Json::array()},
                            {"client", Json::object()},
                            {"images", Json::object()},
                            {"settings", {{"currency", "EUR"}, {"ticket_number_mode", "local"}}},
                            {"delivery_methods", Json::array()},
                            {"data_owner", "cloud"},
                            {"target_url", ""},
                            {"server_time", "2026-03-14T11:59:58.900Z"},
                            {"server_offset_seconds", -1}}));
    EXPECT_EQ(f.setting(u"ticket_number_mode"_s), u"local"_s);

    // An unreadable server time gives offset 0, and with no currency in the answer the default MAD
    // applies, not the EUR saved just before.
    await(f.catalog->_persistConfig({{"server_time", "soon"}}));
    EXPECT_EQ(f.config()["server_offset_seconds"], 0);
    EXPECT_EQ(f.config()["currency"], "MAD");
}

// An address beginning with a slash is joined to the server's origin, even with two slashes, which
// would otherwise name another host. Other addresses need a full http or https form; the rest give
// none.
TEST(CatalogImages, AddressRule)
{
    const QString base = u"https://till.example:8443/api/v1/zanto"_s;
    const struct
    {
        const char *in;
        std::optional<QString> out;
    } cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"/storage/x.png?v=2", u"https://till.example:8443/storage/x.png?v=2"_s},
        {"//evil.example/x.png", u"https://till.example:8443//evil.example/x.png"_s},
        {" http://cdn.example/x.png ", u"http://cdn.example/x.png"_s},
        {"storage/x.png", std::nullopt},
        {"ftp://cdn.example/x.png", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CatalogImport::_absoluteImageUrl(QString::fromUtf8(c.in), base), c.out) << c.in;
}
