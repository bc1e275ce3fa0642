#include "data/local/keychain_secure_store.h"

#include "core/signal_wait.h"

#include <qt6keychain/keychain.h>


#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QtConcurrent/QtConcurrentRun>
#define ZANTO_KEYRING_OVER_SESSION_BUS 1
#endif

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A job that never finishes (a keyring stuck on an unlock prompt) must not be deleted while it
// runs: on a time-out it is handed back to QtKeychain, which deletes it when it ends.
struct JobHolder
{
    std::unique_ptr<QKeychain::Job> job;
    ~JobHolder()
    {
        if (job && !finished) {
            job->setAutoDelete(true);
            (void)job.release();
        }
    }
    bool finished = false;
};

template<typename JobType>
std::unique_ptr<JobType> makeJob(const QString &service, const QString &key)
{
    auto job = std::make_unique<JobType>(service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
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

QCoro::Task<bool> runJob(JobHolder &holder, std::chrono::milliseconds timeout, std::shared_ptr<int> unanswered)
{
    if (*unanswered > 0) {
        holder.finished = true; // never started: nothing to hand over
        co_return false;
    }
    QKeychain::Job *job = holder.job.get();
    job->start();
    holder.finished = co_await waitForSignal(job, &QKeychain::Job::finished, timeout);
    if (!holder.finished) {
        ++*unanswered;
        QObject::connect(job, &QKeychain::Job::finished, [unanswered] { --*unanswered; });
    }
    co_return holder.finished;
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

} // namespace

void KeychainSecureStore::prepareInBackground()
{
#ifdef ZANTO_KEYRING_OVER_SESSION_BUS
    if (!keyringUnreachable().isEmpty())
        return;
    // The name and version QtKeychain asks for; once loaded, its own load finds it at once.
    // Never unloaded: QtKeychain keeps it for the life of the process too.
    (void)QtConcurrent::run([] {
        QLibrary library(QStringLiteral("secret-1"), 0);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        (void)library.load();
    });
#endif
}

KeychainSecureStore::KeychainSecureStore(QString service, std::chrono::milliseconds timeout)
    : _service(std::move(service)), _timeout(timeout)
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    if (const QString why = keyringUnreachable(); !why.isEmpty())
        throw SecureStoreError(describe(u"read"_s, key, QKeychain::NoBackendAvailable, why));
    JobHolder holder{makeJob<QKeychain::ReadPasswordJob>(_service, key)};
    if (!co_await runJob(holder, _timeout, _unanswered))
        throw SecureStoreError(u"Cannot read \""_s + key
                               + u"\": the system's protected storage did not answer"_s);
    auto *job = static_cast<QKeychain::ReadPasswordJob *>(holder.job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw SecureStoreError(describe(u"read"_s, key, job->error(), job->errorString()));
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    if (const QString why = keyringUnreachable(); !why.isEmpty())
        throw SecureStoreError(describe(u"write"_s, key, QKeychain::NoBackendAvailable, why));
    JobHolder holder{makeJob<QKeychain::WritePasswordJob>(_service, key)};
    static_cast<QKeychain::WritePasswordJob *>(holder.job.get())->setTextData(value);
    if (!co_await runJob(holder, _timeout, _unanswered))
        throw SecureStoreError(u"Cannot write \""_s + key
                               + u"\": the system's protected storage did not answer"_s);
    if (holder.job->error() != QKeychain::NoError)
        throw SecureStoreError(
            describe(u"write"_s, key, holder.job->error(), holder.job->errorString()));
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    if (const QString why = keyringUnreachable(); !why.isEmpty())
        throw SecureStoreError(describe(u"delete"_s, key, QKeychain::NoBackendAvailable, why));
    JobHolder holder{makeJob<QKeychain::DeletePasswordJob>(_service, key)};
    if (!co_await runJob(holder, _timeout, _unanswered))
        throw SecureStoreError(u"Cannot delete \""_s + key
                               + u"\": the system's protected storage did not answer"_s);
    const auto error = holder.job->error();
    if (error == QKeychain::NoError || error == QKeychain::EntryNotFound)
        co_return;
    throw SecureStoreError(describe(u"delete"_s, key, error, holder.job->errorString()));
}
