#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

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

TEST(SilentFailures, NoCatchInTheProgramSwallowsAFailureUnsaid)
{
    const QString root = qEnvironmentVariable("ZANTO_SOURCE_DIR") + u'/';
    QStringList found;
    int filesRead = 0;
    for (const QString &folder : {u"app"_s, u"host"_s}) {
        QDirIterator it(root + folder, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            ++filesRead;
            for (const int line : emptyCatchLines(QString::fromUtf8(file.readAll())))
                found << path.mid(root.size()) + u':' + QString::number(line);
        }
    }
    EXPECT_GT(filesRead, 100) << "the sources were not found under " << root.toStdString();
    EXPECT_TRUE(found.isEmpty()) << "empty catch blocks:\n" << found.join(u'\n').toStdString();
}
