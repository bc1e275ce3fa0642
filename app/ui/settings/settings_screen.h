#pragma once

#include "ui/kit/page.h"

#include <QCoro/QCoroTask>

#include <memory>

class AppBar;
class Prompter;
class QFrame;
class ServiceContainer;
class SessionStartup;
class SettingsHubController;
class SettingsLinkRow;
class SwitchRow;
enum class SettingsHubEntry;

// What the settings hub uses beyond the container. Each empty entry takes the real one; tests hand
// in fakes.
struct SettingsScreenDeps
{
    // Overlay dialogs over the screen when null.
    Prompter *prompter = nullptr;
    // The system's start-with-the-session layer when null.
    SessionStartup *startup = nullptr;
};

// The settings hub: offline mode, start with the system and automatic updates as switches, the
// member's rights, and the way to the journal, the device and catalogue pages and the updates.
class SettingsScreen final : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsScreen)

public:
    explicit SettingsScreen(ServiceContainer &services, SettingsScreenDeps deps = {}, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    [[nodiscard]] SettingsHubController &controller() const { return *_controller; }
    // Whether an entry is on screen now.
    [[nodiscard]] bool isEntryShown(SettingsHubEntry entry) const;
    // Opens what an entry leads to (the screen, the dialog), as a tap does.
    void openEntry(SettingsHubEntry entry);

    void retranslate() override;

private:
    void _render();
    void _start(QCoro::Task<> task);
    [[nodiscard]] QWidget *_rowOf(SettingsHubEntry entry) const;

    ServiceContainer &_services;
    std::unique_ptr<Prompter> _ownPrompter;
    std::unique_ptr<SessionStartup> _ownStartup;
    SettingsHubController *_controller = nullptr;
    AppBar *_bar = nullptr;
    SwitchRow *_offline = nullptr;
    SwitchRow *_startup = nullptr;
    SettingsLinkRow *_journal = nullptr;
    SettingsLinkRow *_rights = nullptr;
    SettingsLinkRow *_printer = nullptr;
    SettingsLinkRow *_numbering = nullptr;
    SettingsLinkRow *_scale = nullptr;
    SettingsLinkRow *_scanner = nullptr;
    SettingsLinkRow *_catalog = nullptr;
    SwitchRow *_autoUpdates = nullptr;
    SettingsLinkRow *_updates = nullptr;
};
