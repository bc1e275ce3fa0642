#pragma once

#include <QProcess>
#include <QString>

// The demo back office program started as the start script starts it, on ports the system
// chooses and a folder of the test's, with what it wrote for a newcomer (demo.txt).
class DemoProcess final
{
public:
    DemoProcess(QString program, QString folder);
    ~DemoProcess();
    DemoProcess(const DemoProcess &) = delete;
    DemoProcess &operator=(const DemoProcess &) = delete;

    // Starts it and waits for its summary; false with error() when it does not come up.
    [[nodiscard]] bool start();
    void stop();

    [[nodiscard]] QString origin() const { return _origin; }
    [[nodiscard]] QString pairingCode() const { return _code; }
    [[nodiscard]] QString summary() const { return _summary; }
    [[nodiscard]] QString error() const { return _error; }
    // A file of its folder.
    [[nodiscard]] QString filePath(const QString &name) const;
    // The text of a file of its folder; empty when it cannot be read.
    [[nodiscard]] QString fileText(const QString &name) const;

private:
    QString _program;
    QString _folder;
    QProcess _process;
    QString _origin;
    QString _code;
    QString _summary;
    QString _error;
};
