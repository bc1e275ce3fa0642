#pragma once

#include "core/json.h"
#include "support/back_office_books.h"
#include "support/fake_back_office.h"
#include "support/fake_printer.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// One member of the demo staff, as the sign-in by PIN answers it.
struct DemoStaffMember
{
    QString pin;
    Json session; // id, name, role, work_mode and right flags
};

// A back office for trying the terminal on one machine: the fake back office of the tests with a
// generated restaurant (menus with pictures served from here, options, weighed items, tables in
// rooms, staff with PINs, customers, delivery methods, a foreign currency), pairing by one code
// that a person approves, books that open and close business days and shifts from the pushes, hand
// them back on the pull and are kept in the folder between runs (the demo terminal keeps its data
// too), and two receipt printers on loopback whose tickets are decoded into a text file. Everything
// listens on 127.0.0.1 only.
class DemoBackOffice final : public QObject
{
public:
    struct Options
    {
        quint16 port = 0;        // 0: one the system chooses
        quint16 printerPort = 0; // the first of two consecutive ports; 0: chosen by the system
        QString folder;          // printed.txt and demo.txt go here
        bool autoPair = false;   // pairing attempts count as approved at once
        // The release on the update route; by default the version the terminal was built with,
        // so a demo terminal is not asked to replace itself unless a newer one is given.
        QString releaseVersion;
    };

    explicit DemoBackOffice(Options options, QObject *parent = nullptr);
    ~DemoBackOffice() override;

    // Starts the printers and the server; false with errorText() when one cannot listen.
    [[nodiscard]] bool start();
    [[nodiscard]] QString errorText() const { return m_error; }

    [[nodiscard]] QString origin() const { return m_server.origin(); }
    [[nodiscard]] quint16 port() const { return m_server.port(); }
    [[nodiscard]] QString pairingCode() const { return m_pairingCode; }
    [[nodiscard]] const std::vector<DemoStaffMember> &staff() const { return m_staff; }
    [[nodiscard]] QString printedPath() const;
    // Where the books are kept between runs, beside the tickets' file.
    [[nodiscard]] QString booksPath() const;
    [[nodiscard]] QList<quint16> printerPorts() const;
    [[nodiscard]] FakeBackOffice &server() { return m_server; }
    // The business days, shifts and orders the terminals' pushes opened, as the pull hands them back.
    [[nodiscard]] const BackOfficeBooks &books() const { return *m_books; }

    // The release the update route announces, with the digest of the installer it serves.
    [[nodiscard]] const Json &release() const { return m_release; }
    [[nodiscard]] static QByteArray installerBytes(const QString &version);

    // What a newcomer needs: the address, the pairing code, the PINs and the tickets' file.
    [[nodiscard]] QString summary() const;

    // Approves every waiting pairing attempt when the code is the demo's; false otherwise.
    bool approve(const QString &code);

private:
    struct Attempt
    {
        QString secret;
        bool paired = false;
        bool claimed = false;
    };

    Json restaurant() const;
    void installRoutes();
    void installReleaseRoutes();
    void capture(const QString &printerName, const QByteArray &bytes);
    void loadBooks();
    void saveBooks();
    static QByteArray picture(const QString &name);

    Options m_options;
    FakeBackOffice m_server;
    std::shared_ptr<BackOfficeBooks> m_books = std::make_shared<BackOfficeBooks>();
    QByteArray m_savedBooks;
    std::vector<std::unique_ptr<FakePrinter>> m_printers;
    std::vector<DemoStaffMember> m_staff;
    QHash<QString, Attempt> m_attempts;
    QString m_pairingCode;
    Json m_release = Json::object();
    QString m_error;
    int m_nextAttempt = 1;
    int m_ticketsCaptured = 0;
};
