#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The lines where a catch block of `text` starts whose body holds nothing: no statement, no
// comment. A failure caught there is gone without a word; a handler either logs it or says in a
// comment why nothing is lost.
std::vector<int> emptyCatchLines(const QString &text)
{
    static const QRegularExpression emptyCatch(uR"re(\bcatch\s*\([^)]*\)\s*\{[\s;]*\})re"_s);
    std::vector<int> lines;
    auto matches = emptyCatch.globalMatch(text);
    while (matches.hasNext())
        lines.push_back(int(text.left(matches.next().capturedStart()).count(u'\n')) + 1);
    return lines;
}

// The lines where a `catch (...)` of `text` starts whose block turns the failure into a fallback
// without a word: no comment, no log line, no rethrow, and the failure neither kept nor described.
std::vector<int> unsaidCatchAllLines(const QString &text)
{
    static const QRegularExpression catchAll(uR"re(\bcatch\s*\(\s*\.\.\.\s*\)\s*\{)re"_s);
    static const QRegularExpression said(uR"re(//|/\*|\bthrow\b|\bcurrent_exception\b|\bcurrentFailureText\b)re"_s
                                         uR"re(|\bq(C)?(Debug|Info|Warning|Critical)\b)re"_s);
    std::vector<int> lines;
    auto matches = catchAll.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        qsizetype end = match.capturedEnd();
        for (int depth = 1; depth > 0 && end < text.size(); ++end)
            depth += text.at(end) == u'{' ? 1 : text.at(end) == u'}' ? -1 : 0;
        if (!said.match(text.mid(match.capturedEnd(), end - match.capturedEnd())).hasMatch())
            lines.push_back(int(text.left(match.capturedStart()).count(u'\n')) + 1);
    }
    return lines;
}

// A checker over every header and source of the folders: "path:line" of what it finds.
QStringList findInProgram(const std::function<std::vector<int>(const QString &)> &checker,
                          const QStringList &folders, int &filesRead)
{
    const QString root = qEnvironmentVariable("ZANTO_SOURCE_DIR") + u'/';
    QStringList found;
    filesRead = 0;
    for (const QString &folder : folders) {
        QDirIterator it(root + folder, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                found << path.mid(root.size()) + u": unreadable"_s;
                continue;
            }
            ++filesRead;
            for (const int line : checker(QString::fromUtf8(file.readAll())))
                found << path.mid(root.size()) + u':' + QString::number(line);
        }
    }
    return found;
}

} // namespace

TEST(SilentFailures, TheCheckerFindsEveryEmptyCatchBlock)
{
    struct Case
    {
        const char *what;
        const char16_t *text;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"on one line", u"try { f(); } catch (...) {}", {1}},
        {"a named type over two lines", u"try {\n    f();\n} catch (const std::exception &) {\n}\n", {3}},
        {"brace on its own line, a lone semicolon", u"x();\ncatch (Error &e)\n{\n    ;\n}\n", {2}},
        {"several", u"catch (...) {}\ny();\ncatch (...) { }\n", {1, 3}},
        {"a comment says why", u"catch (...) {\n    // the caller retries\n}", {}},
        {"a block comment says why", u"catch (...) { /* nothing lost */ }", {}},
        {"it logs", u"catch (const Error &e) {\n    qCWarning(lc) << e.what();\n}", {}},
        {"a name that ends in catch", u"my_catch (x) {}\nrecatch(y) {}", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(emptyCatchLines(QString::fromUtf16(c.text)), c.lines);
    }
}

TEST(SilentFailures, TheCheckerFindsEveryCatchAllThatTurnsAFailureIntoAFallbackUnsaid)
{
    struct Case
    {
        const char *what;
        const char16_t *text;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"a fallback value", u"try { f(); } catch (...) {\n    return {};\n}", {1}},
        {"a flag over two lines", u"x();\ntry {\n    f();\n} catch (...) {\n    failed = true;\n}\n", {4}},
        {"a nested block", u"catch (...) { if (self) { emit failed(); } }", {1}},
        {"several", u"catch (...) { a = 1; }\ncatch (...) { b = 2; }", {1, 2}},
        {"a comment says why", u"catch (...) {\n    // the next tick asks again\n    return {};\n}", {}},
        {"it logs", u"catch (...) {\n    qCWarning(lc) << currentFailureText();\n    return {};\n}", {}},
        {"it rethrows", u"catch (...) {\n    cleanUp();\n    throw;\n}", {}},
        {"it keeps the failure", u"catch (...) {\n    error = std::current_exception();\n}", {}},
        {"a typed catch is the other checker's", u"catch (const Error &) {\n    return {};\n}", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(unsaidCatchAllLines(QString::fromUtf16(c.text)), c.lines);
    }
}

TEST(SilentFailures, NoCatchInTheProgramSwallowsAFailureUnsaid)
{
    int filesRead = 0;
    const QStringList empty = findInProgram(emptyCatchLines, {u"app"_s, u"host"_s}, filesRead);
    EXPECT_GT(filesRead, 100) << "the sources were not found under ZANTO_SOURCE_DIR";
    EXPECT_TRUE(empty.isEmpty()) << "empty catch blocks:\n" << empty.join(u'\n').toStdString();
    // The host's two catch-alls sit at the edge of its C entry points, where a code is the answer.
    const QStringList unsaid = findInProgram(unsaidCatchAllLines, {u"app"_s}, filesRead);
    EXPECT_TRUE(unsaid.isEmpty()) << "catch (...) turning a failure into a fallback without a word:\n"
                                  << unsaid.join(u'\n').toStdString();
}
