#pragma once

#include "core/json.h"
#include "ui/kit/page.h"
#include "update/update_installer.h"
#include "update/update_labels.h"
#include "update/update_service.h"

#include <QPointer>

#include <memory>

class AppBar;
class Prompter;
class ServiceContainer;
class QLabel;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class UpdatesScreenController;

// What the updates screen uses beyond the container. Each empty entry takes the real one; tests
// hand in fakes.
struct UpdatesScreenDeps
{
    // Overlay dialogs over the screen when null.
    Prompter *prompter = nullptr;
    // The container's HTTP factory (the process's proxy and trust), the per-user folder and the
    // program's own version unless set.
    UpdateServiceOptions service;
    // The system launcher, quitting the event loop, unless set.
    UpdateInstallerOptions installer;
};

// The page of installed and published versions and of the installers on disk, where an operator
// downloads, installs and deletes them by hand. It keeps the language it was opened with.
class UpdatesScreen final : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdatesScreen)

public:
    // The update server is the container's origin; texts, update window and language are those
    // of the moment it opens.
    explicit UpdatesScreen(ServiceContainer &services, UpdatesScreenDeps deps = {}, QWidget *parent = nullptr);
    ~UpdatesScreen() override;

    [[nodiscard]] UpdatesScreenController &controller() const { return *_controller; }
    // Asks, then deletes the installer and reloads; cancelling keeps it.
    QCoro::Task<> _deleteArtifact(DownloadedArtifact artifact);

private:
    void _rebuild();
    void _updateProgress();
    [[nodiscard]] QString _structureKey() const;
    void _run(QCoro::Task<> task);
    QWidget *_infoCard();
    QWidget *_messageBox(const QString &text, bool error, const QString &name);
    QWidget *_availableCard(const AppRelease &latest);
    QWidget *_pendingCard(const DownloadedArtifact &artifact);
    QWidget *_artifactCard(const DownloadedArtifact &artifact);
    QWidget *_releaseCard(const AppRelease &release);
    QWidget *_sectionTitle(const QString &text, const QString &name);

    const UpdateLabels &_labels;
    UpdatesScreenController *_controller = nullptr;
    std::unique_ptr<Prompter> _ownPrompter;
    Prompter *_prompter;
    AppBar *_bar = nullptr;
    QToolButton *_refresh = nullptr;
    QStackedWidget *_stack = nullptr;
    QScrollArea *_scroll = nullptr;
    QString _shownKey;
    QPointer<QProgressBar> _progressBar;
    QPointer<QLabel> _progressText;
};
