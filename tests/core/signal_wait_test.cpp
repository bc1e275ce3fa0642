#include "core/signal_wait.h"

#include "support/await.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class Emitter final : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void happened();
};

struct Outcome
{
    int resumed = 0;
    bool fired = false;
};

QCoro::Task<> waitOnce(Emitter *emitter, std::chrono::milliseconds limit, std::shared_ptr<Outcome> outcome)
{
    outcome->fired = co_await waitForSignal(emitter, &Emitter::happened, limit);
    ++outcome->resumed;
}

// Runs the event loop until nothing is left to deliver for a while.
void drain()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

} // namespace

TEST(SignalWait, ASignalWithinTheLimitIsTrueAndSilenceIsFalse)
{
    auto emitter = std::make_unique<Emitter>();
    auto outcome = std::make_shared<Outcome>();
    QCoro::Task<> waiting = waitOnce(emitter.get(), 5000ms, outcome);
    QTimer::singleShot(1, emitter.get(), &Emitter::happened);
    await(std::move(waiting));
    EXPECT_TRUE(outcome->fired);

    auto silent = std::make_shared<Outcome>();
    await(waitOnce(emitter.get(), 10ms, silent));
    EXPECT_FALSE(silent->fired);
    EXPECT_EQ(silent->resumed, 1);

    auto gone = std::make_shared<Outcome>();
    Emitter *doomed = new Emitter;
    QCoro::Task<> orphan = waitOnce(doomed, 50ms, gone);
    delete doomed;
    await(std::move(orphan));
    EXPECT_FALSE(gone->fired);
}

// The time-out and one or more emissions land in one turn of the event loop, in either order, and
// the waited object goes as soon as the wait is over: the wait resumes once, and no late delivery
// reaches it (the sanitizer build sees any that does).
TEST(SignalWait, ATimeOutAndEmissionsInOneTurnResumeOnce)
{
    struct Case
    {
        const char *name;
        bool emitBeforeTheLimit;
        int emissions;
    };
    for (const Case &c : {Case{"limit passes, then the signal", false, 1}, Case{"signal, then the limit passes", true, 1},
                          Case{"three emissions after the limit", false, 3}, Case{"three emissions before", true, 3}}) {
        SCOPED_TRACE(c.name);
        auto emitter = std::make_unique<Emitter>();
        auto outcome = std::make_shared<Outcome>();
        QCoro::Task<> waiting = waitOnce(emitter.get(), 1ms, outcome);
        if (c.emitBeforeTheLimit) {
            for (int i = 0; i < c.emissions; ++i)
                Q_EMIT emitter->happened();
        }
        // The limit passes while the thread is busy: its timer and the queued emissions are due in
        // the same turn.
        QThread::msleep(20);
        if (!c.emitBeforeTheLimit) {
            for (int i = 0; i < c.emissions; ++i)
                Q_EMIT emitter->happened();
        }
        await(std::move(waiting));
        emitter.reset();
        drain();
        EXPECT_EQ(outcome->resumed, 1);
    }
}

// QCoro's own timed signal wait is the one with the fault: nothing of the application uses it.
TEST(SignalWait, NoTimedQCoroSignalWaitIsLeftInTheApplication)
{
    const QString root = qEnvironmentVariable("ZANTO_SOURCE_DIR");
    QStringList found;
    int read = 0;
    for (const QString &folder : {u"/app"_s, u"/host"_s, u"/demo"_s}) {
        QDirIterator files(root + folder, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            ++read;
            // A qCoro call on an object and a signal given with a third argument, its time limit.
            static const QRegularExpression timed(uR"re(\bqCoro\s*\([^;(){}]*,\s*&[\w:]+\s*,[^;]*\))re"_s);
            for (auto match = timed.globalMatch(text); match.hasNext();)
                found << path.mid(root.size()) + u": "_s + match.next().captured(0);
        }
    }
    EXPECT_GT(read, 100);
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

#include "signal_wait_test.moc"
