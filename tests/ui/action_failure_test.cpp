/*
 * Maps caught errors to the text a user sees, in four languages. An order that is no longer open
 * gets its own message; other failures share one generic text that must not reveal technical
 * details.
 */
#include "ui/action_failure.h"

#include "core/errors.h"
#include "data/local/order_not_open_error.h"
#include "i18n/app_strings.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Throwing and catching yields a pointer that keeps the exact error type, which the mapping needs
// to tell the cases apart.
template<typename Error, typename... Args>
std::exception_ptr thrown(Args &&...args)
{
    try {
        throw Error(std::forward<Args>(args)...);
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

TEST(ActionFailure, AnOrderNoLongerOpenHasItsOwnTextAndEverythingElseTheGenericOne)
{
    struct Case
    {
        const char *name;
        std::exception_ptr failure;
        bool orderNotOpen;
    };
    // The thrown int does not derive from std::exception, so the mapping has to cope with
    // arbitrary types.
    const std::vector<Case> cases = {
        {"order no longer open", thrown<OrderNotOpenError>(), true},
        {"database", thrown<DatabaseError>(u"no such table: orders"_s), false},
        {"server", thrown<HttpError>(u"POST"_s, u"/sync/push"_s, 500), false},
        {"anything else", thrown<int>(7), false},
    };
    for (const QString &language : {u"fr"_s, u"ar"_s, u"en"_s, u"es"_s}) {
        const AppStrings strings = AppStrings::of(language);
        for (const Case &c : cases) {
            SCOPED_TRACE(language.toStdString() + " " + c.name);
            const QString text = actionFailureText(c.failure, strings);
            EXPECT_EQ(text, c.orderNotOpen ? strings.orderNotOpen() : strings.actionFailed());
            // These pieces come from the database and server errors above.
            for (const QString &detail : {u"no such table"_s, u"/sync/push"_s, u"500"_s})
                EXPECT_FALSE(text.contains(detail));
        }
    }
    // The message of the error, which the log and older callers read, is the French text.
    EXPECT_EQ(OrderNotOpenError().message(), AppStrings::of(u"fr"_s).orderNotOpen());
    // Guards against the Arabic text merely falling back to the French.
    EXPECT_NE(AppStrings::of(u"ar"_s).orderNotOpen(), AppStrings::of(u"fr"_s).orderNotOpen());
}
