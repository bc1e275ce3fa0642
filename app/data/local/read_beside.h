#pragma once

#ifdef ZANTO_SCREEN_LAYER
#error "read_beside.h is the database engine's: screens read rows through table_rows.h, repositories and queries"
#endif

#include "data/local/connection.h"

#include "core/errors.h"

#include <QFuture>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <type_traits>
#include <utility>
#include <variant>

// The one way to read the file beside the writer, for what a job on it must not pay (a walk of a
// table without its index): on a thread and a read-only connection of its own, in one snapshot,
// never holding a sale. Resumes with what `read(Connection &)` gives; throws DatabaseError, `what`
// and the failure's text, when the file cannot be read so.
template<typename Read>
auto readBeside(QString path, Read read, QString what) -> QCoro::Task<std::invoke_result_t<Read &, Connection &>>
{
    using Value = std::invoke_result_t<Read &, Connection &>;
    std::variant<Value, QString> answer = co_await QtConcurrent::run([path, read]() mutable -> std::variant<Value, QString> {
        try {
            Connection c;
            c.open(path);
            c.executeScript(QStringLiteral("PRAGMA query_only = ON"));
            c.executeScript(QStringLiteral("BEGIN"));
            Value value = read(c);
            c.executeScript(QStringLiteral("COMMIT"));
            return value;
        } catch (const ZantoError &error) {
            return error.message();
        }
    });
    if (const auto *failure = std::get_if<QString>(&answer))
        throw DatabaseError(what + QStringLiteral(": ") + *failure);
    co_return std::move(std::get<Value>(answer));
}
