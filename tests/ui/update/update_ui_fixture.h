/*
 * Gives the update tests a server, folder, clock, launcher and timers they control, and turns them
 * into the options that the update service, installer and gate accept. A test publishes releases
 * or writes files first, then builds its widget from gateOptions, or from serviceOptions and
 * installerOptions. The options hold pointers to the fixture and lambdas that capture it, so the
 * fixture must stay in place and outlive whatever was built from them.
 */
#pragma once

#include "data/local/settings_repository.h"
#include "providers.h"
#include "session/terminal_config_controller.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/fake_update_gate_timer.h"
#include "support/fake_update_server.h"
#include "update/update_gate_controller.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

// A fake update server, a download folder, a fixed clock and a recording launcher for the
// update widgets.
struct UpdateUiFixture
{
    FakeUpdateServer server;
    QTemporaryDir dir;
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime)};
    RecordingInstallerLauncher launcher;
    // Counts the requests to quit, so a test can see that an install got that far while its own
    // process goes on.
    int quits = 0;
    // Not owned, and in order of creation. A pointer is good only while the gate that received the
    // timer keeps it, so clear the list before building another gate.
    std::vector<FakeUpdateGateTimer *> timers;
    // Read each time the version is asked for, so a test can change it even after the options were
    // made.
    QString installed = QStringLiteral("1.0.0+1");

    static QString sha(const QByteArray &bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    UpdateServiceOptions serviceOptions()
    {
        UpdateServiceOptions options;
        options.downloadDirectory = dir.path();
        options.versionReader = [this] { return std::optional<QString>(installed); };
        return options;
    }

    UpdateInstallerOptions installerOptions()
    {
        UpdateInstallerOptions options;
        options.launcher = &launcher;
        options.quit = [this] { ++quits; };
        return options;
    }

    UpdateGateOptions gateOptions()
    {
        UpdateGateOptions options;
        options.service = serviceOptions();
        options.installer = installerOptions();
        options.clock = &clock;
        options.timerFactory = [this] {
            auto timer = std::make_unique<FakeUpdateGateTimer>();
            // Noted before ownership passes to the caller; the address stays the same through the
            // move.
            timers.push_back(timer.get());
            return std::unique_ptr<UpdateGateTimer>(std::move(timer));
        };
        return options;
    }

    // A container for the updates screen: this update server (or another origin) as its origin, the
    // language and the terminal's settings map. `shell` gives the database and the rest.
    template<typename Shell>
    static ServiceContainer &containerFor(Shell &shell, const QString &origin, const Json &settings,
                                          const QString &language)
    {
        ServiceContainer::Overrides overrides;
        overrides.config = AppConfig{origin};
        overrides.locale = language;
        ServiceContainer &services = shell.makeServices(overrides);
        // Saved first and loaded second: the controller reads what the repository has stored, so
        // the other order would miss these settings.
        await(services.settings().saveTerminalConfig(Json{{"settings", settings}}));
        await(services.terminalConfig()._load());
        return services;
    }

    // Publishes a release with its installer as the latest one; gives its JSON.
    Json publish(const QString &version, qint64 build, bool urgent = false, int countdown = 60,
                 const char *notes = nullptr)
    {
        // The version is part of the bytes, so each version has its own digest. For 2.0.0 that is
        // 15 + 1572864 = 1572879 bytes, which the screen shows as 1.5 Mo.
        const QByteArray bytes = "installer " + version.toLatin1() + QByteArray(3 * 1048576 / 2, 'q');
        const QString path = QStringLiteral("/files/") + version + QStringLiteral(".exe");
        server.setFile(path, bytes);
        Json release = {{"version", toStd(version)},
                        {"build_number", build},
                        {"url", toStd(server.urlFor(path))},
                        {"sha256", toStd(sha(bytes))},
                        {"size", bytes.size()},
                        {"urgent", urgent},
                        {"urgent_countdown_seconds", countdown},
                        {"published_at", "2026-03-05T10:00:00"}};
        // Without notes the key is left out, not sent as null.
        if (notes)
            release["notes"] = notes;
        // Each call replaces the latest release, so after publishing two the second is the one
        // announced. The history is not touched; setHistory fills it.
        server.setJson(QStringLiteral("/api/v1/apps/zanto/windows/update"), release);
        return release;
    }

    void setHistory(const Json &releases)
    {
        server.setJson(QStringLiteral("/api/v1/apps/zanto/windows/releases"), Json{{"releases", releases}});
    }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        // Closed when it goes out of scope, so the bytes are on disk when this returns.
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
};
