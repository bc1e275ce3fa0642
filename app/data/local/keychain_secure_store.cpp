#include "data/local/keychain_secure_store.h"

#include "core/signal_wait.h"

#include <qt6keychain/keychain.h>


#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <QDir>
#include <QFileInfo>
#define ZANTO_KEYRING_OVER_SESSION_BUS 1
#endif

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What a finished job said, read on the keyring's thread before QtKeychain deletes the job.
struct JobAnswer
{
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

// Every job runs on a thread of its own, whose event loop delivers the keyring's answers: on the
// UI thread each of the Secret Service's round trips (a dozen for the first read) waited behind
// whatever that thread was doing, the theme, the first frame, the fonts, so the first read took
// half as long again as in a program doing nothing else, and a paired till's first screen waits
// for it. QtKeychain's job queue and the Secret Service client then live on that thread alone.
// Its loop ends with the application; a job stuck on an unlock prompt does not hold it, as it
// waits without blocking the loop, and is left with the process.
QThread *keyringThread = nullptr;

QObject &keyringContext()
{
    static QObject *context = [] {
        keyringThread = new QThread;
        keyringThread->setObjectName(u"keyring"_s);
        auto *object = new QObject;
        object->moveToThread(keyringThread);
        keyringThread->start();
        qAddPostRoutine([] {
            keyringThread->quit();
            keyringThread->wait();
        });
        return object;
    }();
    return *context;
}

// Makes and starts a job on the keyring's thread; the future holds its answer. QtKeychain deletes
// the job once it has finished, however long that takes, and nobody else refers to it.
QFuture<JobAnswer> startJob(std::function<QKeychain::Job *()> make)
{
    auto promise = std::make_shared<QPromise<JobAnswer>>();
    promise->start();
    QFuture<JobAnswer> future = promise->future();
    QMetaObject::invokeMethod(&keyringContext(), [promise, make = std::move(make)] {
        QKeychain::Job *job = make();
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job *done) {
            JobAnswer answer{done->error(), done->errorString(), {}};
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
                answer.text = read->textData();
            promise->addResult(std::move(answer));
            promise->finish();
        });
        job->start();
    });
    return future;
}

QString describe(const QString &operation, const QString &key, QKeychain::Error error,
                 const QString &detail)
{
    QString cause;
    switch (error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        cause = u"the system's protected storage is not available"_s;
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        cause = u"access to the system's protected storage was denied"_s;
        break;
    default:
        cause = u"the system's protected storage failed"_s;
        break;
    }
    QString text = u"Cannot "_s + operation + u" \""_s + key + u"\": "_s + cause;
    if (!detail.isEmpty())
        text += u" ("_s + detail + u')';
    return text;
}

// The job's answer, or none when the keyring did not answer within the time limit. While a job
// that timed out still runs, later operations are not started and have no answer either.
QCoro::Task<std::optional<JobAnswer>> runJob(std::function<QKeychain::Job *()> make, std::chrono::milliseconds timeout,
                                             std::shared_ptr<int> unanswered)
{
    if (*unanswered > 0)
        co_return std::nullopt;
    QFuture<JobAnswer> answer = startJob(std::move(make));
    QFutureWatcher<JobAnswer> watcher;
    watcher.setFuture(answer);
    if (!answer.isFinished() && !co_await waitForSignal(&watcher, &QFutureWatcherBase::finished, timeout)) {
        ++*unanswered;
        // Counted down on this thread when the late answer comes; the keyring's context lives on.
        answer.then(QCoreApplication::instance(), [unanswered](const JobAnswer &) { --*unanswered; });
        co_return std::nullopt;
    }
    co_return answer.result();
}

// Why no keyring can answer, found without asking one; empty when one may.
QString keyringUnreachable()
{
#ifdef ZANTO_KEYRING_OVER_SESSION_BUS
    // Every keyring QtKeychain speaks to here is reached over the session bus, which the D-Bus
    // libraries find by its address, by the "bus" socket in the user's runtime folder (GLib
    // falls back to the cache folder), or by starting one for the X display. With none of them
    // every operation fails anyway, only after those libraries have loaded and tried each way in
    // turn: tens of milliseconds on the way to the first screen, said at once instead.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !qEnvironmentVariableIsEmpty("DISPLAY"))
        return {};
    const QString home = QDir::homePath();
    QStringList folders{qEnvironmentVariable("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_CACHE_HOME")};
    if (!home.isEmpty())
        folders << home + u"/.cache"_s;
    for (const QString &folder : std::as_const(folders)) {
        if (!folder.isEmpty() && QFileInfo::exists(folder + u"/bus"_s))
            return {};
    }
    return u"no session bus"_s;
#else
    return {};
#endif
}

// Runs the job made for the key: its answer, or the store's error when no keyring can answer or
// this one did not in time.
QCoro::Task<JobAnswer> ask(QString operation, QString key, std::function<QKeychain::Job *()> make,
                           std::chrono::milliseconds timeout, std::shared_ptr<int> unanswered)
{
    if (const QString why = keyringUnreachable(); !why.isEmpty())
        throw SecureStoreError(describe(operation, key, QKeychain::NoBackendAvailable, why));
    std::optional<JobAnswer> answer = co_await runJob(
        [make = std::move(make), key] {
            QKeychain::Job *job = make();
            job->setKey(key);
            return job;
        },
        timeout, std::move(unanswered));
    if (!answer)
        throw SecureStoreError(u"Cannot "_s + operation + u" \""_s + key
                               + u"\": the system's protected storage did not answer"_s);
    co_return std::move(*answer);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service, std::chrono::milliseconds timeout)
    : _service(std::move(service)), _timeout(timeout)
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    const JobAnswer answer =
        co_await ask(u"read"_s, key, [service = _service] { return new QKeychain::ReadPasswordJob(service); },
                     _timeout, _unanswered);
    if (answer.error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (answer.error != QKeychain::NoError)
        throw SecureStoreError(describe(u"read"_s, key, answer.error, answer.errorString));
    co_return answer.text;
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    const JobAnswer answer = co_await ask(
        u"write"_s, key,
        [service = _service, value = std::move(value)] {
            auto *job = new QKeychain::WritePasswordJob(service);
            job->setTextData(value);
            return job;
        },
        _timeout, _unanswered);
    if (answer.error != QKeychain::NoError)
        throw SecureStoreError(describe(u"write"_s, key, answer.error, answer.errorString));
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    const JobAnswer answer =
        co_await ask(u"delete"_s, key, [service = _service] { return new QKeychain::DeletePasswordJob(service); },
                     _timeout, _unanswered);
    if (answer.error == QKeychain::NoError || answer.error == QKeychain::EntryNotFound)
        co_return;
    throw SecureStoreError(describe(u"delete"_s, key, answer.error, answer.errorString));
}
