/*
 * Plays the restaurant's server on the local machine. The constructor draws the pairing code and
 * registers the routes; start() then loads the books, opens the printers, the ticket file and the
 * server in turn, and builds the release afterwards because its address needs the server's port.
 * From there two flows run: HTTP requests reach the route lambdas, which answer from the
 * catalogue, the books, the release and the pairing attempts, while printer jobs reach capture(),
 * which decodes them into the ticket file. The books are written back after a push.
 */
#include "demo/demo_back_office.h"

#include "core/app_version.h"
#include "demo/escpos_decoder.h"
#include "demo/restaurant_catalogue.h"
#include "demo/restaurant_pictures.h"
#include "update/update_app_config.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {

// The count must be a multiple of four: the buffer starts uninitialised and is filled in whole
// 32-bit words. 16 bytes make four words and give 32 hex digits.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toHex());
}

// Title and body go in as they are, so callers pass text that is already valid HTML.
QString htmlPage(const QString &title, const QString &body)
{
    return u"<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>"_s + title
        + u"</title></head><body style=\"font-family:sans-serif;max-width:32em;margin:3em auto\"><h1>"_s + title
        + u"</h1>"_s + body + u"</body></html>"_s;
}

FakeReply html(const QString &page, int status = 200)
{
    FakeReply reply = FakeReply::raw(page.toUtf8(), status);
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

// Splits on & and = before decoding, so an encoded separator inside a value survives. A plus
// becomes a space before the percent-decoding, otherwise %2B would end up as a space too:
// "code=4+2%2B1" gives "4 2+1". The first pair with the key wins; a missing key gives a null
// string.
QString formValue(const QByteArray &body, const QString &key)
{
    const QStringList pairs = QString::fromUtf8(body).split(u'&', Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const QString name = pair.section(u'=', 0, 0);
        if (name == key)
            return QUrl::fromPercentEncoding(pair.section(u'=', 1).replace(u'+', u' ').toUtf8());
    }
    return {};
}

} // namespace

DemoBackOffice::DemoBackOffice(Options options, QObject *parent)
    : QObject(parent), _options(std::move(options))
{
    // The upper bound is exclusive, so the code runs from 100000 to 999999 and has six digits
    // without padding. It stays the same for the life of the object.
    _pairingCode = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
    installRoutes();
}

DemoBackOffice::~DemoBackOffice() = default;

QString DemoBackOffice::printedPath() const
{
    return QDir(_options.folder).filePath(u"printed.txt"_s);
}

QString DemoBackOffice::booksPath() const
{
    return QDir(_options.folder).filePath(u"books.json"_s);
}

void DemoBackOffice::loadBooks()
{
    QFile file(booksPath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    // With exceptions turned off, malformed text gives a discarded value instead of a throw, and
    // restore() decides whether the state is usable.
    const Json state = Json::parse(file.readAll().toStdString(), nullptr, false);
    file.close();
    if (_books->restore(state)) {
        // The restored state is serialised again rather than keeping the file's own bytes, because
        // saveBooks() compares against this same dump format.
        _savedBooks = QByteArray::fromStdString(_books->state().dump(1));
        return;
    }
    // Set aside, never overwritten: the person may want to look at it.
    const QString aside = booksPath() + u".unreadable"_s;
    // QFile::rename refuses a target that exists, so an earlier set-aside copy has to go first;
    // one such copy is kept at a time.
    QFile::remove(aside);
    QFile::rename(booksPath(), aside);
    QTextStream(stdout) << "The books in " << booksPath() << " could not be read (moved to " << aside
                        << "); the demo starts with empty books.\n";
}

// Runs after each push, so an unchanged state returns before touching the disk. QSaveFile writes
// to a temporary file and replaces the books on commit, which leaves the previous books whole when
// a write fails.
void DemoBackOffice::saveBooks()
{
    const QByteArray state = QByteArray::fromStdString(_books->state().dump(1));
    if (state == _savedBooks)
        return;
    QSaveFile file(booksPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(state) != state.size() || !file.commit()) {
        QTextStream(stdout) << "The books could not be written to " << booksPath() << Qt::endl;
        return;
    }
    // Set only after the commit: after a failed write the states still differ, and the next push
    // tries again.
    _savedBooks = state;
}

QList<quint16> DemoBackOffice::printerPorts() const
{
    QList<quint16> ports;
    for (const auto &printer : _printers)
        ports << printer->serverPort();
    return ports;
}

QString DemoBackOffice::printerList() const
{
    QStringList printers;
    const QList<quint16> ports = printerPorts();
    // Names and ports are paired by index, which holds because start() adds the printers in the
    // order of printerNames. The second bound covers a list that is still shorter than the names.
    for (qsizetype i = 0; i < printerNames.size() && i < ports.size(); ++i)
        printers << printerNames.at(i) + u" 127.0.0.1:"_s + QString::number(ports.at(i));
    return printers.join(u", "_s);
}

bool DemoBackOffice::openTicketFile()
{
    // Appended to across runs, like the books: the tickets printed so far stay readable. Their
    // numbers go on from the last one, so a picture's name is never taken twice.
    QFile earlier(printedPath());
    if (earlier.open(QIODevice::ReadOnly)) {
        // Must match the header line capture() writes: "==== Bar · ticket 7 · " yields 7. Decoded
        // ticket lines begin with | or [, so printed text cannot pass for a header. With no
        // earlier file the number stays 0 and the first ticket is 1.
        static const QRegularExpression header(u"^==== .* · ticket (\\d+) · "_s);
        while (!earlier.atEnd()) {
            const QString line = QString::fromUtf8(earlier.readLine());
            if (const auto match = header.match(line); match.hasMatch())
                _lastTicket = std::max(_lastTicket, match.captured(1).toInt());
        }
    }
    // The marker lists the printers' ports, so they must be listening by now. Writing it at once
    // also shows whether the file can be written while start() can still report a failure.
    const QString marker = u"#### Demo back office started "_s
        + QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" · "_s + printerList()
        + u" ####\n"_s;
    QFile printed(printedPath());
    if (!printed.open(QIODevice::Append) || printed.write(marker.toUtf8()) < 0) {
        _error = u"cannot write "_s + printedPath();
        return false;
    }
    return true;
}

// A false return leaves the reason in _error. Printers opened before the failing step stay in
// _printers until the object is destroyed.
bool DemoBackOffice::start()
{
    if (!QDir().mkpath(_options.folder)) {
        _error = u"cannot create the folder "_s + _options.folder;
        return false;
    }
    loadBooks();

    for (qsizetype i = 0; i < printerNames.size(); ++i) {
        // The printer has both a parent and a unique_ptr. The vector is a member and is destroyed
        // before the QObject base, and a deleted child leaves its parent's list, so it is not
        // deleted twice.
        auto printer = std::make_unique<CapturePrinter>(CapturePrinter::Mode::Capture, this);
        // A first port of 9100 gives 9100, 9101 and 9102; 0 is passed on as 0, so the system picks
        // a port for each printer.
        const quint16 wanted = _options.printerPort == 0 ? 0 : quint16(_options.printerPort + i);
        if (!printer->start(QHostAddress(QHostAddress::LocalHost), wanted)) {
            _error = u"the capture printer cannot listen on 127.0.0.1:"_s + QString::number(wanted);
            return false;
        }
        const QString name = printerNames.at(i);
        // The name is captured by value because the loop's variable is gone by the time a job
        // arrives.
        printer->onJob = [this, name](const QByteArray &bytes) { capture(name, bytes); };
        _printers.push_back(std::move(printer));
    }
    if (!openTicketFile())
        return false;
    if (!_server.start(_options.port)) {
        _error = u"the back office cannot listen on 127.0.0.1:"_s + QString::number(_options.port);
        return false;
    }
    _logo = RestaurantPictures::logoRaster(RestaurantCatalogue::receiptDots);
    _books->setDeliveryMethods(RestaurantCatalogue::deliveryMethods());
    _books->setMenus(RestaurantCatalogue::menus());

    QString version = _options.releaseVersion.trimmed();
    if (version.isEmpty())
        version = platformApplicationVersion().value_or(u"0.0.0"_s);
    // The download route calls installerBytes() again with the version stored in the release. The
    // same version gives the same bytes, so the digest and size announced here match what is
    // served; anything variable added to that text would break this.
    const QByteArray installer = installerBytes(version);
    QString fileName = u"tillo-zanto-demo-"_s + version + u".exe"_s;
    // Characters other than ASCII letters, digits, dot and hyphen become underscores, so the name
    // needs no percent-encoding and cannot contain a slash that would split the route's :file
    // segment. Version "1.2.0+b 3" ends up as tillo-zanto-demo-1.2.0_b_3.exe.
    for (QChar &c : fileName) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-')
            c = u'_';
    }
    // Built after the server has started: with port 0 the origin is not known earlier.
    _release = Json{{"application", "zanto"},
                     {"platform", "windows"},
                     {"version", toStd(version)},
                     {"url", toStd(origin() + u"/downloads/"_s + fileName)},
                     {"sha256", QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex().toStdString()},
                     {"mandatory", false},
                     {"urgent", false},
                     {"notes", "Version de démonstration : son installateur n’installe rien."},
                     {"size", installer.size()},
                     {"published_at", toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))}};

    // Written last, since summary() prints the addresses and the release version. A failure here
    // does not make start() fail.
    QSaveFile info(QDir(_options.folder).filePath(u"demo.txt"_s));
    if (info.open(QIODevice::WriteOnly)) {
        info.write(summary().toUtf8());
        info.commit();
    }
    return true;
}

Json DemoBackOffice::catalogue() const
{
    RestaurantPrinterPorts ports;
    // The three ports are read by index, so they are used only once all three printers exist;
    // until then the default ports stand.
    if (const QList<quint16> listening = printerPorts(); listening.size() == 3)
        ports = {listening[0], listening[1], listening[2]};
    Json answer = RestaurantCatalogue::bootstrap(ports, _books->occupiedTables(), _logo);
    // A new revision whenever an order may have taken or freed a table: the terminal writes the
    // catalogue's rows again, the tables' status with them, in its next sync cycle.
    answer["revision"] = "atlas-1-tables-" + std::to_string(_books->tablesRevision());
    answer["server_time"] = toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    return answer;
}

QString DemoBackOffice::summary() const
{
    QString text;
    QTextStream out(&text);
    out << "Demo back office: " << origin() << " (" << RestaurantCatalogue::restaurantName << ")\n";
    out << "Pairing code: " << _pairingCode;
    if (_options.autoPair)
        out << " (approved automatically)\n";
    else
        out << "\n  when the terminal shows it, approve it at " << origin() << "/pair?code=" << _pairingCode
            << "\n  or: curl -d code=" << _pairingCode << ' ' << origin() << "/pair\n";
    out << "Staff PINs:\n";
    for (const RestaurantStaffMember &member : RestaurantCatalogue::staff())
        out << "  " << member.pin << "  " << fromStd(member.session["name"].get<std::string>()) << " ("
            << fromStd(member.session["role"].get<std::string>()) << ", "
            << fromStd(member.session["work_mode"].get<std::string>()) << " mode)\n";
    out << "Printers: " << printerList();
    out << "\nPrinted tickets (decoded text, pictures beside it): " << printedPath() << "\n";
    out << "Business days, shifts and orders kept in: " << booksPath() << "\n";
    // The release is an empty object until start() fills it, so a summary asked for earlier leaves
    // this line out.
    if (_release.contains("version"))
        out << "Release on the update route: " << fromStd(_release["version"].get<std::string>()) << "\n";
    return text;
}

// Spaces around the code are ignored. A match marks the attempts known at this moment; one opened
// later waits for the code again unless autoPair is set. The result is true even when no attempt
// is waiting.
bool DemoBackOffice::approve(const QString &code)
{
    if (code.trimmed() != _pairingCode)
        return false;
    for (Attempt &attempt : _attempts)
        attempt.paired = true;
    return true;
}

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
    _server.setRoute("GET", apps + u"/update"_s, [this](const RecordedRequest &, const auto &) {
        return FakeReply::json(_release);
    });
    _server.setRoute("GET", apps + u"/releases"_s, [this](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"releases", Json::array({_release})}});
    });
    _server.setRoute("GET", u"/outside/downloads/:file"_s, [this](const RecordedRequest &request, const auto &) {
        const QString url = fromStd(_release.value("url", std::string()));
        // Only the installer of the release; the path arrives still percent-encoded.
        if (!url.endsWith(request.path.mid(QStringLiteral("/outside").size())))
            return FakeReply::withStatus(404, {{"message", "not found"}});
        FakeReply reply = FakeReply::raw(installerBytes(fromStd(_release["version"].get<std::string>())));
        reply.contentType = "application/octet-stream";
        return reply;
    });
}

// Returns the name only when the complete PNG is in place; an empty name makes the decoder leave
// out the picture's mention. The second picture of ticket 12 is printed-12-2.png.
QString DemoBackOffice::keepPicture(int ticket, int index, const QImage &picture) const
{
    const QString name = u"printed-"_s + QString::number(ticket) + u'-' + QString::number(index) + u".png"_s;
    QSaveFile file(QDir(_options.folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit())
        return {};
    return name;
}

void DemoBackOffice::capture(const QString &printerName, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return; // a connection test, not a ticket
    // The number is taken before decoding because the pictures, saved while decode() runs, carry
    // it in their names.
    const int ticket = ++_lastTicket;
    int pictures = 0;
    const QString decoded = EscPosDecoder::decode(bytes, [&](const QImage &picture) {
        return keepPicture(ticket, ++pictures, picture);
    });
    QFile file(printedPath());
    if (!file.open(QIODevice::Append))
        return;
    // openTicketFile() recovers the last ticket number from this wording, so a change here needs
    // the same change in its pattern.
    const QString header = u"==== "_s + printerName + u" · ticket "_s + QString::number(ticket) + u" · "_s
        + QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" · "_s
        + QString::number(bytes.size()) + u" bytes ====\n"_s;
    file.write(header.toUtf8());
    file.write(decoded.toUtf8());
    // The decoded text already ends with a newline, so this one leaves a blank line between
    // tickets.
    file.write("\n");
    QTextStream(stdout) << "Ticket received by the printer " << printerName << " (" << printedPath() << ")\n";
}

void DemoBackOffice::installRoutes()
{
    installReleaseRoutes();
    // Without days and shifts on the pull, a terminal could never close its shift or its day.
    BackOfficeBooks::attach(_books, _server);
    // The catalogue changes answer is the whole catalogue: only its revision tells the terminal
    // whether to write it.
    _server.setRoute("GET", u"/bootstrap"_s,
                      [this](const RecordedRequest &, const auto &) { return FakeReply::json(catalogue()); });
    _server.setRoute("GET", u"/catalog/changes"_s,
                      [this](const RecordedRequest &, const auto &) { return FakeReply::json(catalogue()); });
    // One line per request, so a person can follow the terminal; bodies and headers carry
    // secrets and are never written.
    _server.onAnswered = [this](const RecordedRequest &request, const FakeReply &reply) {
        // Kept before the terminal hears that its operations were taken.
        if (request.method == "POST" && request.path == u"/sync/push"_s)
            saveBooks();
        QTextStream(stdout) << QTime::currentTime().toString(u"HH:mm:ss"_s) << ' ' << request.method << ' '
                            << request.path << " -> " << reply.status << Qt::endl;
    };
    // Opens an attempt under a counted id. The code is shared by all attempts, so it is the
    // secret, 32 hex digits, that ties a later claim to the terminal that opened this one.
    _server.setRoute("POST", u"/pair"_s, [this](const RecordedRequest &, const auto &) {
        const QString uuid = u"demo-pairing-"_s + QString::number(_nextAttempt++);
        Attempt attempt;
        attempt.secret = randomHex(16);
        attempt.paired = _options.autoPair;
        _attempts.insert(uuid, attempt);
        return FakeReply::json({{"uuid", toStd(uuid)},
                                {"code", toStd(_pairingCode)},
                                {"pair_url", toStd(origin() + u"/pair?code="_s + _pairingCode)},
                                {"secret", toStd(attempt.secret)}});
    });
    // The terminal can ask here repeatedly: the status stays pending until approve() marks the
    // attempt, and remains paired after the claim.
    _server.setRoute("GET", u"/pair/:uuid"_s, [this](const RecordedRequest &, const auto &params) {
        const auto found = _attempts.constFind(params.value(u"uuid"_s));
        if (found == _attempts.cend())
            return FakeReply::withStatus(404, {{"message", "unknown pairing attempt"}});
        return FakeReply::json({{"status", found->paired ? "paired" : "pending"}});
    });
    _server.setRoute("POST", u"/pair/:uuid/claim"_s, [this](const RecordedRequest &request, const auto &params) {
        const auto found = _attempts.find(params.value(u"uuid"_s));
        if (found == _attempts.end())
            return FakeReply::withStatus(404, {{"message", "unknown pairing attempt"}});
        const Json body = request.json();
        // The order of these tests matters: the secret is read as a string only after the body has
        // proved to be an object holding one, since reading another type would throw.
        const bool secretMatches = body.is_object() && body.contains("secret") && body["secret"].is_string()
            && fromStd(body["secret"].get<std::string>()) == found->secret;
        if (!secretMatches)
            return FakeReply::withStatus(403, {{"message", "wrong pairing secret"}});
        // An attempt yields one token. A claim before approval and a second claim after success
        // both get 409, even with the right secret.
        if (!found->paired || found->claimed)
            return FakeReply::withStatus(409, {{"message", "not paired"}});
        found->claimed = true;
        return FakeReply::json({{"token", toStd(u"demo-terminal-"_s + randomHex(16))}});
    });
    _server.setRoute("POST", u"/login"_s, [](const RecordedRequest &request, const auto &) {
        const Json body = request.json();
        if (body.is_object() && body.contains("pin") && body["pin"].is_string()) {
            const QString pin = fromStd(body["pin"].get<std::string>());
            for (const RestaurantStaffMember &member : RestaurantCatalogue::staff()) {
                if (member.pin == pin)
                    return FakeReply::json(
                        {{"staff", member.session}, {"staff_token", toStd(u"demo-staff-"_s + randomHex(16))}});
            }
        }
        return FakeReply::withStatus(401, {{"message", "Identifiants invalides"}});
    });
    _server.setRoute("GET", u"/staff/:id"_s, [](const RecordedRequest &, const auto &params) {
        // Text that is not a number converts to 0, which is then looked up like any other id.
        const qint64 id = params.value(u"id"_s).toLongLong();
        for (const RestaurantStaffMember &member : RestaurantCatalogue::staff()) {
            if (member.session["id"].get<qint64>() == id)
                return FakeReply::json({{"staff", member.session}});
        }
        return FakeReply::withStatus(404, {{"message", "unknown staff member"}});
    });

    const auto servePicture = [](const RecordedRequest &, const QHash<QString, QString> &params) {
        const QString file = params.value(u"file"_s);
        const QString kind = params.value(u"kind"_s);
        bool isNumber = false;
        // "12.png" gives 12. Without the .png ending the conversion is never run and isNumber
        // stays false; like "x.png" or an unknown kind, that leaves the picture empty and ends in
        // a 404.
        const qint64 id = file.endsWith(u".png"_s) ? file.chopped(4).toLongLong(&isNumber) : 0;
        const QByteArray png = !isNumber ? QByteArray()
            : kind == u"items"_s         ? RestaurantPictures::dishPng(id)
            : kind == u"categories"_s    ? RestaurantPictures::categoryPng(id)
                                         : QByteArray();
        if (png.isEmpty())
            return FakeReply::withStatus(404, {{"message", "not found"}});
        FakeReply reply = FakeReply::raw(png);
        reply.contentType = "image/png";
        return reply;
    };
    // Relative picture addresses may be resolved against the origin or against the API.
    _server.setRoute("GET", u"/storage/:kind/:file"_s, servePicture);
    _server.setRoute("GET", u"/outside/storage/:kind/:file"_s, servePicture);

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
    // The handlers copy pairPage because the local lambda ends with installRoutes(), while the
    // routes go on being called.
    _server.setRoute("GET", u"/outside"_s, [pairPage](const RecordedRequest &, const auto &) {
        return pairPage(QString(), false);
    });
    _server.setRoute("GET", u"/outside/pair"_s, [pairPage](const RecordedRequest &request, const auto &) {
        const auto code = request.queryValue(u"code"_s);
        // The presence of the parameter counts as a submission, so opening the pair_url given to
        // the terminal approves it in one step. /pair shows the bare form, whereas /pair?code= is
        // treated as an unknown code.
        return pairPage(code.value_or(QString()), code.has_value());
    });
    _server.setRoute("POST", u"/outside/pair"_s, [pairPage](const RecordedRequest &request, const auto &) {
        // A post is a submission even without the field: the value is then empty and approve()
        // rejects it.
        return pairPage(formValue(request.body, u"code"_s), true);
    });
}
