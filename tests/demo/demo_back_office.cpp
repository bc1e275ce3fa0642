/*
 * Runs a small restaurant back office on the local machine for a terminal to pair with, sign in to
 * and print through. The constructor only registers the routes; start() then prepares the folder,
 * reloads the books, opens the capture printers and the server, and fills in the catalogue and
 * release that the routes answer with. Its steps build on each other: the catalogue names the
 * printers' real ports, and the release link needs the server's origin. After that, work arrives
 * through callbacks: a print job is decoded and appended to a text file, and a sync push saves the
 * books when their state changed.
 */
#include "demo/demo_back_office.h"

#include "core/app_version.h"
#include "support/catalog_generator.h"
#include "support/escpos_decoder.h"
#include "update/update_app_config.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextStream>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {

// Gives two hexadecimal digits per byte, so 16 yields 32 characters. The random source fills whole
// 32-bit words, hence bytes must be a multiple of 4: 16 makes four words, and the buffer starts
// uninitialized.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toHex());
}

// The title is used twice, in the head and as the heading. Both arguments are inserted as they
// are, so callers must pass finished HTML; what a person typed is not echoed by the callers here.
QString htmlPage(const QString &title, const QString &body)
{
    return u"<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>"_s + title
        + u"</title></head><body style=\"font-family:sans-serif;max-width:32em;margin:3em auto\"><h1>"_s + title
        + u"</h1>"_s + body + u"</body></html>"_s;
}

FakeReply html(const QString &page, int status = 200)
{
    FakeReply reply = FakeReply::raw(page.toUtf8(), status);
    // The page is UTF-8 and its French text has accents, so the charset is stated along with the
    // type.
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

// Reads one field of a URL-encoded form. The first field with that name wins, and the name is
// compared without decoding; a missing field gives a null string, which the pairing page treats as
// a wrong code.
QString formValue(const QByteArray &body, const QString &key)
{
    const QStringList pairs = QString::fromUtf8(body).split(u'&', Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const QString name = pair.section(u'=', 0, 0);
        // Plus signs become spaces before percent-decoding, since afterwards an encoded plus could
        // not be told from a space: "a%2Bb+c" gives "a+b c". Taking everything after the first "="
        // keeps further equals signs in the value.
        if (name == key)
            return QUrl::fromPercentEncoding(pair.section(u'=', 1).replace(u'+', u' ').toUtf8());
    }
    return {};
}

// Builds the session object that sign-in returns and from which the catalogue's staff list is
// taken. Rights come from two sources: some are refused to the role "waiter", others follow the
// manager flag. The flag is not derived from the role, so a caller must keep the two in agreement;
// a cashier passed with false can take payments but not close the day.
Json staffSession(int id, const char *name, const char *role, const char *workMode, bool manager)
{
    // Converted to std::string because comparing two char pointers would compare addresses, not
    // text.
    const bool waiter = std::string(role) == "waiter";
    return {{"id", id},
            {"name", name},
            {"role", role},
            {"work_mode", workMode},
            {"permissions", Json::array()},
            {"can_accept_payment", !waiter},
            {"can_view_orders", true},
            {"can_view_all_orders", !waiter},
            {"can_order_without_table", !waiter},
            {"can_use_off_premise", !waiter},
            {"can_access_settings", manager},
            {"show_print_queue", manager},
            {"can_print_orders", true},
            {"can_close_session", !waiter},
            {"can_close_day", manager},
            {"can_view_session_journal", !waiter},
            {"can_print_sessions", !waiter}};
}

} // namespace

DemoBackOffice::DemoBackOffice(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    // The upper bound is exclusive, so the code lies between 100000 and 999999: always six digits,
    // with no leading zero to pad. It is drawn once and shared by every pairing attempt of this
    // run.
    m_pairingCode = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
    m_staff = {{u"1111"_s, staffSession(1, "Salma", "manager", "direct", true)},
               {u"2222"_s, staffSession(2, "Youssef", "cashier", "direct", false)},
               {u"3333"_s, staffSession(3, "Amina", "waiter", "table", false)}};
    // The handlers capture this and read the members when a request comes, so they can be
    // registered before start() has filled in the release.
    installRoutes();
}

DemoBackOffice::~DemoBackOffice() = default;

QString DemoBackOffice::printedPath() const
{
    return QDir(m_options.folder).filePath(u"printed.txt"_s);
}

QString DemoBackOffice::booksPath() const
{
    return QDir(m_options.folder).filePath(u"books.json"_s);
}

// Without a file the books stay empty and m_savedBooks too, so the first push writes the file.
void DemoBackOffice::loadBooks()
{
    QFile file(booksPath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    // With exceptions turned off, broken JSON yields a discarded value instead of throwing, and
    // restore() decides whether the state can be used.
    const Json state = Json::parse(file.readAll().toStdString(), nullptr, false);
    // Closed before the possible rename below, because Windows does not rename a file that is
    // still open.
    file.close();
    if (m_books->restore(state)) {
        // Remembers the state as this program would write it, not the bytes read, so a file that
        // differs only in layout does not cause a write at the next push.
        m_savedBooks = QByteArray::fromStdString(m_books->state().dump(1));
        return;
    }
    // Set aside, never overwritten: the person may want to look at it.
    const QString aside = booksPath() + u".unreadable"_s;
    // QFile::rename refuses to replace an existing file, so an earlier set-aside copy has to go
    // first; only the latest one is kept.
    QFile::remove(aside);
    QFile::rename(booksPath(), aside);
    QTextStream(stdout) << "The books in " << booksPath() << " could not be read (moved to " << aside
                        << "); the demo starts with empty books.\n";
}

// Called after each answered sync push, so it compares the serialized state with the last one
// written and leaves the disk alone when nothing changed.
void DemoBackOffice::saveBooks()
{
    const QByteArray state = QByteArray::fromStdString(m_books->state().dump(1));
    if (state == m_savedBooks)
        return;
    QSaveFile file(booksPath());
    // QSaveFile writes to a temporary file and replaces the real one only in commit(), so a failed
    // or partial write leaves the previous books intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(state) != state.size() || !file.commit()) {
        QTextStream(stdout) << "The books could not be written to " << booksPath() << Qt::endl;
        return;
    }
    // Updated only after a successful commit; after a failure the states still differ and the next
    // push tries again.
    m_savedBooks = state;
}

QList<quint16> DemoBackOffice::printerPorts() const
{
    QList<quint16> ports;
    for (const auto &printer : m_printers)
        ports << printer->serverPort();
    return ports;
}

// Any failure before the server listens leaves its reason in m_error and returns false.
bool DemoBackOffice::start()
{
    if (!QDir().mkpath(m_options.folder)) {
        m_error = u"cannot create the folder "_s + m_options.folder;
        return false;
    }
    // Emptied at each start, so the file holds the tickets of the current run only, while the
    // books carry over. Opening it here also reports an unwritable folder before anything listens.
    QFile printed(printedPath());
    if (!printed.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = u"cannot write "_s + printedPath();
        return false;
    }
    printed.close();
    loadBooks();

    const QStringList names = {u"Caisse"_s, u"Cuisine"_s};
    for (int i = 0; i < names.size(); ++i) {
        auto printer = std::make_unique<FakePrinter>(FakePrinter::Mode::Capture, this);
        // Zero must stay zero for both printers so that the system picks each port; otherwise they
        // follow each other, for example 9100 for the first and 9101 for the second.
        const quint16 wanted = m_options.printerPort == 0 ? 0 : quint16(m_options.printerPort + i);
        if (!printer->start(QHostAddress(QHostAddress::LocalHost), wanted)) {
            m_error = u"the capture printer cannot listen on 127.0.0.1:"_s + QString::number(wanted);
            return false;
        }
        const QString name = names.at(i);
        // The name is captured by value because the handler outlives this loop iteration.
        printer->onJob = [this, name](const QByteArray &bytes) { capture(name, bytes); };
        m_printers.push_back(std::move(printer));
    }
    if (!m_server.start(m_options.port)) {
        m_error = u"the back office cannot listen on 127.0.0.1:"_s + QString::number(m_options.port);
        return false;
    }
    // Built once the printers listen, because it contains their actual ports. The books take the
    // delivery methods from this same answer, so they work with the list the terminal receives.
    const Json answer = restaurant();
    m_books->setDeliveryMethods(answer.value("delivery_methods", Json::array()));
    m_server.bootstrapAnswer = answer;
    m_server.catalogChangesAnswer = answer;

    QString version = m_options.releaseVersion.trimmed();
    // An explicit version wins, then the one this platform reports, then 0.0.0, so the release
    // always has a version.
    if (version.isEmpty())
        version = platformApplicationVersion().value_or(u"0.0.0"_s);
    // Size and digest are computed from these bytes, while the download route builds them again
    // from the version. installerBytes() must therefore give the same output for the same version,
    // or the download would no longer match its digest.
    const QByteArray installer = installerBytes(version);
    QString fileName = u"tillo-zanto-demo-"_s + version + u".exe"_s;
    // Keeps ASCII letters, digits, dots and hyphens and turns the rest into underscores, so the
    // name needs no percent-encoding in the link: "1.2.0+rc 1" becomes "1.2.0_rc_1". The download
    // route relies on this when it compares paths. The version field itself stays unchanged.
    for (QChar &c : fileName) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-')
            c = u'_';
    }
    m_release = Json{{"application", "zanto"},
                     {"platform", "windows"},
                     {"version", toStd(version)},
                     {"url", toStd(origin() + u"/downloads/"_s + fileName)},
                     {"sha256", QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex().toStdString()},
                     {"mandatory", false},
                     {"urgent", false},
                     {"notes", "Version de démonstration : son installateur n’installe rien."},
                     {"size", installer.size()},
                     {"published_at", toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))}};

    // Comes last because the summary quotes the origin and the release. The file is a convenience:
    // failing to write it does not make start() fail.
    QSaveFile info(QDir(m_options.folder).filePath(u"demo.txt"_s));
    if (info.open(QIODevice::WriteOnly)) {
        info.write(summary().toUtf8());
        info.commit();
    }
    return true;
}

// The release line appears only once start() has filled m_release; until then it is an empty
// object.
QString DemoBackOffice::summary() const
{
    QString text;
    QTextStream out(&text);
    out << "Demo back office: " << origin() << "\n";
    out << "Pairing code: " << m_pairingCode;
    if (m_options.autoPair)
        out << " (approved automatically)\n";
    else
        out << "\n  when the terminal shows it, approve it at " << origin() << "/pair?code=" << m_pairingCode
            << "\n  or: curl -d code=" << m_pairingCode << ' ' << origin() << "/pair\n";
    out << "Staff PINs:\n";
    for (const DemoStaffMember &member : m_staff)
        out << "  " << member.pin << "  " << fromStd(member.session["name"].get<std::string>()) << " ("
            << fromStd(member.session["role"].get<std::string>()) << ", "
            << fromStd(member.session["work_mode"].get<std::string>()) << " mode)\n";
    out << "Printed tickets (decoded text): " << printedPath() << "\n";
    out << "Business days, shifts and orders kept in: " << booksPath() << "\n";
    if (m_release.contains("version"))
        out << "Release on the update route: " << fromStd(m_release["version"].get<std::string>()) << "\n";
    return text;
}

// Marks the attempts that exist now. One opened later starts pending again unless autoPair is set,
// so the code must then be approved once more. A correct code returns true even when no attempt is
// waiting.
bool DemoBackOffice::approve(const QString &code)
{
    if (code.trimmed() != m_pairingCode)
        return false;
    for (Attempt &attempt : m_attempts)
        attempt.paired = true;
    return true;
}

// Takes a generated catalogue and overrides what must fit this machine: picture addresses, printer
// addresses, staff and a few item fields. Call it after the printers have started.
Json DemoBackOffice::restaurant() const
{
    CatalogShape shape;
    shape.menus = 2;
    shape.categoriesPerMenu = 4;
    shape.items = 28;
    shape.options = 10;
    shape.rooms = 2;
    shape.tables = 10;
    // No generated staff, since the list is replaced below by the members who can really sign in
    // here.
    shape.staff = 0;
    shape.printers = 2;
    shape.customers = 8;
    shape.seed = 35;
    Json answer = CatalogGenerator(shape).bootstrap();

    // Pictures come from this server only, so nothing leaves the machine.
    Json allCategories = Json::array();
    for (Json &menu : answer["menus"]) {
        for (Json &category : menu["categories"]) {
            category["image_url"] = "/storage/categories/" + std::to_string(category["id"].get<int>()) + ".png";
            // Collected across all menus first, because the preparation printers further down are
            // given every category.
            allCategories.push_back(category["id"]);
        }
        for (Json &option : menu["options"])
            option.erase("is_active");
        Json &items = menu["items"];
        for (std::size_t i = 0; i < items.size(); ++i) {
            Json &item = items[i];
            item["image_url"] = "/storage/items/" + std::to_string(item["id"].get<int>()) + ".png";
            if (i < 2)
                item.erase("is_active");
        }
        // Every menu has a weighed item and an item with options up front.
        if (!items.empty())
            items[0]["unit"] = "kg";
        if (items.size() > 1)
            items[1]["unit"] = "piece";
    }
    std::size_t index = 0;
    for (Json &printer : answer["printers"]) {
        printer["host"] = "127.0.0.1";
        // Generated printers are matched to the capture printers by position. The fixed port is
        // used only when there are more of the former than of the latter.
        printer["port"] = index < m_printers.size() ? m_printers[index]->serverPort() : 9100;
        if (printer.value("is_preparation", false))
            printer["category_ids"] = allCategories;
        ++index;
    }
    Json staff = Json::array();
    // Publishes four fields per member; the PIN stays in m_staff and the full rights are sent only
    // by the sign-in and staff routes.
    for (const DemoStaffMember &member : m_staff)
        staff.push_back({{"id", member.session["id"]},
                         {"name", member.session["name"]},
                         {"role", member.session["role"]},
                         {"can_accept_payment", member.session["can_accept_payment"]}});
    answer["staff"] = staff;
    answer["delivery_methods"].push_back({{"id", 2}, {"key", "maison"}, {"name", "Livreur maison"}, {"is_delivery", true}});
    answer["client"]["name"] = "Restaurant Atlas (démo)";
    answer["revision"] = "demo-1";
    answer["server_time"] = toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    return answer;
}

// The image depends on the name alone, such as "items/3.png", so a picture looks the same at every
// request and nothing needs storing.
QByteArray DemoBackOffice::picture(const QString &name)
{
    // A small picture of its own colour per name, drawn without fonts.
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    // The casts matter because char may be signed and a negative hue is invalid. The first byte is
    // scaled to 0–359 (128 gives 180) and the second gives a saturation of 120 to 219; the value
    // is fixed, so all pictures are equally bright before the bands.
    const QColor base = QColor::fromHsv(quint8(hash[0]) * 359 / 255, 120 + quint8(hash[1]) % 100, 200);
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(base);
    const QRgb band = base.darker(130).rgb();
    // Pixels with the same x + y share a colour, which draws diagonal bands: 10 darker pixels out
    // of every 32 along a row.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((x + y) % 32 < 10)
                image.setPixel(x, y, band);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension to infer it from.
    image.save(&buffer, "PNG");
    return bytes;
}

// Must depend on nothing but the version: start() publishes the digest and size of one call, and
// the download route serves the result of another.
QByteArray DemoBackOffice::installerBytes(const QString &version)
{
    // Started by a terminal that installs it, it changes nothing and ends at once.
    return "#!/bin/sh\n# Tillo ZANTO demo installer " + version.toUtf8()
        + ": the demo back office serves no real program, so nothing is installed.\nexit 0\n";
}

void DemoBackOffice::installReleaseRoutes()
{
    // The update routes live beside the API, not under it: the terminal's update client asks the
    // origin directly and never sends a token there.
    const QString apps = u"/outside/api/v1/apps/"_s + UpdateAppConfig().appId + u"/windows"_s;
    m_server.setRoute("GET", apps + u"/update"_s, [this](const RecordedRequest &, const auto &) {
        return FakeReply::json(m_release);
    });
    // Json::array keeps the single release wrapped in a list, as the plural field promises.
    m_server.setRoute("GET", apps + u"/releases"_s, [this](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"releases", Json::array({m_release})}});
    });
    m_server.setRoute("GET", u"/outside/downloads/:file"_s, [this](const RecordedRequest &request, const auto &) {
        const QString url = fromStd(m_release.value("url", std::string()));
        // Only the installer of the release; the path arrives still percent-encoded.
        if (!url.endsWith(request.path.mid(QStringLiteral("/outside").size())))
            return FakeReply::withStatus(404, {{"message", "not found"}});
        FakeReply reply = FakeReply::raw(installerBytes(fromStd(m_release["version"].get<std::string>())));
        reply.contentType = "application/octet-stream";
        return reply;
    });
}

// Runs for both printers, which share one file and one counter, so ticket numbers follow the order
// of arrival and not the printer.
void DemoBackOffice::capture(const QString &printerName, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return; // a connection test, not a ticket
    ++m_ticketsCaptured;
    // Opened and closed for each ticket, so the text can be read while the demo runs.
    QFile file(printedPath());
    if (!file.open(QIODevice::Append))
        return;
    const QString header = u"==== "_s + printerName + u" · ticket "_s + QString::number(m_ticketsCaptured)
        + u" · "_s + QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" · "_s
        + QString::number(bytes.size()) + u" bytes ====\n"_s;
    file.write(header.toUtf8());
    file.write(EscPosDecoder::decode(bytes).toUtf8());
    file.write("\n");
    QTextStream(stdout) << "Ticket received by the printer " << printerName << " (" << printedPath() << ")\n";
}

void DemoBackOffice::installRoutes()
{
    installReleaseRoutes();
    // Without days and shifts on the pull, a terminal could never close its shift or its day.
    BackOfficeBooks::attach(m_books, m_server);
    // One line per request, so a person can follow the terminal; bodies and headers carry
    // secrets and are never written.
    m_server.onAnswered = [this](const RecordedRequest &request, const FakeReply &reply) {
        // Kept before the terminal hears that its operations were taken.
        if (request.method == "POST" && request.path == u"/sync/push"_s)
            saveBooks();
        QTextStream(stdout) << QTime::currentTime().toString(u"HH:mm:ss"_s) << ' ' << request.method << ' '
                            << request.path << " -> " << reply.status << Qt::endl;
    };
    // Opens an attempt under its own numbered identifier and secret. The terminal then polls its
    // status and, once it is paired, claims a token with the secret.
    m_server.setRoute("POST", u"/pair"_s, [this](const RecordedRequest &, const auto &) {
        const QString uuid = u"demo-pairing-"_s + QString::number(m_nextAttempt++);
        Attempt attempt;
        attempt.secret = randomHex(16);
        attempt.paired = m_options.autoPair;
        m_attempts.insert(uuid, attempt);
        return FakeReply::json({{"uuid", toStd(uuid)},
                                {"code", toStd(m_pairingCode)},
                                {"pair_url", toStd(origin() + u"/pair?code="_s + m_pairingCode)},
                                {"secret", toStd(attempt.secret)}});
    });
    m_server.setRoute("GET", u"/pair/:uuid"_s, [this](const RecordedRequest &, const auto &params) {
        const auto found = m_attempts.constFind(params.value(u"uuid"_s));
        if (found == m_attempts.cend())
            return FakeReply::withStatus(404, {{"message", "unknown pairing attempt"}});
        return FakeReply::json({{"status", found->paired ? "paired" : "pending"}});
    });
    m_server.setRoute("POST", u"/pair/:uuid/claim"_s, [this](const RecordedRequest &request, const auto &params) {
        // A mutable lookup, unlike the status route's, because a successful claim marks the
        // attempt.
        const auto found = m_attempts.find(params.value(u"uuid"_s));
        if (found == m_attempts.end())
            return FakeReply::withStatus(404, {{"message", "unknown pairing attempt"}});
        const Json body = request.json();
        // The type is checked before reading because get<std::string>() throws on anything else; a
        // missing or non-text secret is answered like a wrong one.
        const bool secretMatches = body.is_object() && body.contains("secret") && body["secret"].is_string()
            && fromStd(body["secret"].get<std::string>()) == found->secret;
        if (!secretMatches)
            return FakeReply::withStatus(403, {{"message", "wrong pairing secret"}});
        // Checked after the secret, so only its holder learns the attempt's state. An attempt
        // yields one token: a second claim also gets 409.
        if (!found->paired || found->claimed)
            return FakeReply::withStatus(409, {{"message", "not paired"}});
        found->claimed = true;
        return FakeReply::json({{"token", toStd(u"demo-terminal-"_s + randomHex(16))}});
    });
    m_server.setRoute("POST", u"/login"_s, [this](const RecordedRequest &request, const auto &) {
        const Json body = request.json();
        // A body without a text PIN falls through to the same 401 as an unknown PIN.
        if (body.is_object() && body.contains("pin") && body["pin"].is_string()) {
            const QString pin = fromStd(body["pin"].get<std::string>());
            for (const DemoStaffMember &member : m_staff) {
                if (member.pin == pin)
                    return FakeReply::json(
                        {{"staff", member.session}, {"staff_token", toStd(u"demo-staff-"_s + randomHex(16))}});
            }
        }
        return FakeReply::withStatus(401, {{"message", "Identifiants invalides"}});
    });
    m_server.setRoute("GET", u"/staff/:id"_s, [this](const RecordedRequest &, const auto &params) {
        // Text that is not a number converts to 0, and the staff ids start at 1, so it ends in the
        // 404 below.
        const qint64 id = params.value(u"id"_s).toLongLong();
        for (const DemoStaffMember &member : m_staff) {
            if (member.session["id"].get<qint64>() == id)
                return FakeReply::json({{"staff", member.session}});
        }
        return FakeReply::withStatus(404, {{"message", "unknown staff member"}});
    });

    // Needs no object, as picture() is static. Any name ending in .png gets an image, whether or
    // not the catalogue mentions it.
    const auto servePicture = [](const RecordedRequest &, const QHash<QString, QString> &params) {
        const QString file = params.value(u"file"_s);
        if (!file.endsWith(u".png"_s))
            return FakeReply::withStatus(404, {{"message", "not found"}});
        FakeReply reply = FakeReply::raw(picture(params.value(u"kind"_s) + u'/' + file));
        reply.contentType = "image/png";
        return reply;
    };
    // Relative picture addresses may be resolved against the origin or against the API.
    m_server.setRoute("GET", u"/storage/:kind/:file"_s, servePicture);
    m_server.setRoute("GET", u"/outside/storage/:kind/:file"_s, servePicture);

    // The demo's own page: where a person approves the pairing code the terminal shows.
    const auto pairPage = [this](const QString &code, bool submitted) {
        QString body;
        if (submitted && approve(code))
            return html(htmlPage(u"Caisse connectée"_s,
                                 u"<p>Le code est accepté : la caisse se connecte dans quelques secondes.</p>"_s));
        if (submitted)
            body += u"<p style=\"color:#b00\">Code inconnu.</p>"_s;
        body += u"<form method=\"post\" action=\"/pair\"><label>Code affiché par la caisse "
                "<input name=\"code\" inputmode=\"numeric\" autofocus></label> "
                "<button type=\"submit\">Connecter</button></form>"_s;
        return html(htmlPage(u"Connexion d’une caisse"_s, body), submitted ? 404 : 200);
    };
    m_server.setRoute("GET", u"/outside"_s, [pairPage](const RecordedRequest &, const auto &) {
        return pairPage(QString(), false);
    });
    // Opening the link with the right code approves at once, without pressing the button.
    // has_value() separates a plain visit, which shows the form, from "?code=" with nothing after
    // it, which counts as a wrong code.
    m_server.setRoute("GET", u"/outside/pair"_s, [pairPage](const RecordedRequest &request, const auto &) {
        const auto code = request.queryValue(u"code"_s);
        return pairPage(code.value_or(QString()), code.has_value());
    });
    m_server.setRoute("POST", u"/outside/pair"_s, [pairPage](const RecordedRequest &request, const auto &) {
        return pairPage(formValue(request.body, u"code"_s), true);
    });
}
