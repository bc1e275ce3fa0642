#include "core/detached.h"

#include "core/errors.h"
#include "support/wait_until.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcDetachedTest, "zanto.test.detached")

namespace {

struct Logged
{
    QtMsgType type;
    QString category;
    QString message;
};
std::vector<Logged> g_logged;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_logged.push_back({type, QString::fromUtf8(context.category), message});
}

QCoro::Task<> failing(QString text)
{
    throw DatabaseError(text);
    co_return;
}

} // namespace

// The callers' handlers each wrote one warning line in their own category, the failure's text
// unquoted after their prefix; the one helper that replaced them writes the same line.
TEST(Detached, AFailureIsLoggedAsAWarningInTheGivenCategoryAfterItsPrefix)
{
    struct Case
    {
        const char *prefix;
        QString line;
    };
    const QString failure = u"the \"disk\" is full"_s;
    const Case cases[] = {
        {nullptr, failure},
        {"cart write:", u"cart write: "_s + failure},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefix ? c.prefix : "no prefix");
        g_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        runDetached(failing(failure), LogWarning(lcDetachedTest, c.prefix));
        const bool logged = waitUntil([] { return !g_logged.empty(); });
        qInstallMessageHandler(previous);
        ASSERT_TRUE(logged);
        ASSERT_EQ(g_logged.size(), 1u);
        EXPECT_EQ(g_logged[0].type, QtWarningMsg);
        EXPECT_EQ(g_logged[0].category, u"zanto.test.detached"_s);
        EXPECT_EQ(g_logged[0].message, c.line);
    }
}
