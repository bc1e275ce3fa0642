#pragma once

class P2PSyncService;
class PrintService;
class SettingsRepository;
class SyncWorker;
class TaskTracker;
class TerminalConfigController;

// The shared services the till's work runs on, as the service container hands them out: each made
// at its first read, and the sync worker a new one after a change of server. The till's work holds
// this, never the container above it nor a screen.
class TillServices
{
public:
    virtual ~TillServices() = default;

    virtual SettingsRepository &settings() = 0;
    virtual PrintService &printService() = 0;
    virtual SyncWorker &syncWorker() = 0;
    virtual P2PSyncService &p2pSyncService() = 0;
    virtual TerminalConfigController &terminalConfig() = 0;
    // The owner of the work left running after the screen that started it.
    virtual TaskTracker &tasks() = 0;
};
