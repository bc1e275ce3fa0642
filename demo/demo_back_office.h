#pragma once

#include "core/json.h"
#include "demo/back_office_books.h"
#include "demo/capture_printer.h"
#include "demo/fake_back_office.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A back office for trying the terminal on one machine: the demo restaurant (restaurant_catalogue.h)
// with its pictures served from here, pairing by one code that a person approves, sign-in by PIN,
// books that open and close business days and shifts from the pushes, follow the orders' lines
// through splits and merges, hand them back on the pull, know which tables are taken and are kept
// in the folder between runs (the demo terminal keeps its data too), and the restaurant's three printers on loopback, whose tickets are decoded and
// appended to a text file (raster images beside it as pictures). Everything listens on 127.0.0.1.
class DemoBackOffice final : public QObject
{
public:
    struct Options
    {
        quint16 port = 0;        // 0: one the system chooses
        quint16 printerPort = 0; // the first of three consecutive ports; 0: chosen by the system
        QString folder;          // printed.txt, its pictures, books.json and demo.txt go here
        bool autoPair = false;   // pairing attempts count as approved at once
        // The release on the update route; by default the version the terminal was built with,
        // so a demo terminal is not asked to replace itself unless a newer one is given.
        QString releaseVersion;
    };

    // The printers' names, in the order of their ports.
    static inline const QStringList printerNames = {QStringLiteral("Caisse"), QStringLiteral("Cuisine"),
                                                    QStringLiteral("Bar")};

    explicit DemoBackOffice(Options options, QObject *parent = nullptr);
    ~DemoBackOffice() override;

    // Starts the printers and the server; false with errorText() when one cannot listen or the
    // tickets' file cannot be written.
    [[nodiscard]] bool start();
    [[nodiscard]] QString errorText() const { return _error; }

    [[nodiscard]] QString origin() const { return _server.origin(); }
    [[nodiscard]] quint16 port() const { return _server.port(); }
    [[nodiscard]] QString pairingCode() const { return _pairingCode; }
    [[nodiscard]] QString printedPath() const;
    // Where the books are kept between runs, beside the tickets' file.
    [[nodiscard]] QString booksPath() const;
    [[nodiscard]] QList<quint16> printerPorts() const;
    [[nodiscard]] FakeBackOffice &server() { return _server; }
    // The business days, shifts and orders the terminals' pushes opened, as the pull hands them back.
    [[nodiscard]] const BackOfficeBooks &books() const { return *_books; }
    // The catalogue as the back office answers it now: the tables' status follows the books.
    [[nodiscard]] Json catalogue() const;

    // The release the update route announces, with the digest of the installer it serves.
    [[nodiscard]] const Json &release() const { return _release; }
    [[nodiscard]] static QByteArray installerBytes(const QString &version);

    // What a newcomer needs: the address, the pairing code, the PINs and the tickets' file.
    [[nodiscard]] QString summary() const;

    // Approves every waiting pairing attempt when the code is the demo's; false otherwise.
    bool approve(const QString &code);

private:
    // "Caisse 127.0.0.1:<port>, Cuisine …": where each ticket printer listens.
    [[nodiscard]] QString printerList() const;
    struct Attempt
    {
        QString secret;
        bool paired = false;
        bool claimed = false;
    };

    void installRoutes();
    void installReleaseRoutes();
    [[nodiscard]] bool openTicketFile();
    void capture(const QString &printerName, const QByteArray &bytes);
    [[nodiscard]] QString keepPicture(int ticket, int index, const QImage &picture) const;
    void loadBooks();
    void saveBooks();

    Options _options;
    FakeBackOffice _server;
    std::shared_ptr<BackOfficeBooks> _books = std::make_shared<BackOfficeBooks>();
    QByteArray _savedBooks;
    std::vector<std::unique_ptr<CapturePrinter>> _printers;
    QHash<QString, Attempt> _attempts;
    QString _pairingCode;
    QByteArray _logo;
    Json _release = Json::object();
    QString _error;
    int _nextAttempt = 1;
    int _lastTicket = 0;
};
