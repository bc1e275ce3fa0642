#include "core/detached.h"

#include "core/errors.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcDetachedTest, "zanto.test.detached")

namespace {

QCoro::Task<> failing(QString text)
{
    throw DatabaseError(text);
    co_return;
}

} // namespace

// The callers' handlers each wrote one line in their own category, the failure's text unquoted
// after their prefix; the one helper that replaced them writes the same line.
TEST(Detached, AFailureIsLoggedInTheGivenCategoryAfterItsPrefix)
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
        LogCapture log("zanto.test.detached");
        runDetached(failing(failure), LogWarning(lcDetachedTest, c.prefix));
        ASSERT_TRUE(waitUntil([&] { return !log.lines().isEmpty(); }));
        EXPECT_EQ(log.lines(), QStringList{c.line});
    }
}
