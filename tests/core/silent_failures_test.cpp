#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The identifier or number that ends just before `at` ("u8" before a quote, "1" before a digit
// separator).
QString tokenBefore(const QString &text, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && isIdentifierChar(text.at(start - 1)))
        --start;
    return text.mid(start, at - start);
}

// A quote after a number is a digit separator (1'000), not a character literal.
bool startsANumber(const QString &token)
{
    return !token.isEmpty() && token.front().isDigit();
}

// Two copies of `text`, as long as it and with its line ends in place: the code with every
// comment and the inside of every string and character literal blanked, and the comments alone.
// Braces and words counted in the first are the code's own: a "{" in a string or a "throw" in a
// comment moves or says nothing.
struct Split
{
    QString code;
    QString comments;
};

Split split(const QString &text)
{
    Split parts{text, QString(text.size(), u' ')};
    const auto blank = [&parts](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && i < parts.code.size(); ++i) {
            if (parts.code.at(i) != u'\n')
                parts.code[i] = u' ';
        }
    };
    const auto keepComment = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to && i < text.size(); ++i)
            parts.comments[i] = text.at(i);
        blank(from, to);
    };
    static const QStringList rawPrefixes{u"R"_s, u"u8R"_s, u"uR"_s, u"UR"_s, u"LR"_s};
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (text.mid(i, 2) == u"//"_s) {
            qsizetype end = text.indexOf(u'\n', i);
            end = end < 0 ? text.size() : end;
            keepComment(i, end);
            i = end;
        } else if (text.mid(i, 2) == u"/*"_s) {
            qsizetype end = text.indexOf(u"*/"_s, i + 2);
            end = end < 0 ? text.size() : end + 2;
            keepComment(i, end);
            i = end;
        } else if (c == u'"' && rawPrefixes.contains(tokenBefore(text, i))) {
            const qsizetype open = text.indexOf(u'(', i + 1);
            const QString closing = u')' + text.mid(i + 1, open - i - 1) + u'"';
            qsizetype end = open < 0 ? -1 : text.indexOf(closing, open + 1);
            end = end < 0 ? text.size() : end + closing.size();
            blank(i + 1, end - 1);
            i = end;
        } else if (c == u'"' || (c == u'\'' && !startsANumber(tokenBefore(text, i)))) {
            qsizetype end = i + 1;
            while (end < text.size() && text.at(end) != c && text.at(end) != u'\n')
                end += text.at(end) == u'\\' ? 2 : 1;
            blank(i + 1, end);
            i = end + 1;
        } else {
            ++i;
        }
    }
    return parts;
}

// The end of the bracket opened just before `from` in `code`, past its closing one; the text's
// end when it never closes.
qsizetype closingOf(const QString &code, qsizetype from, QChar open, QChar close)
{
    int depth = 1;
    qsizetype at = from;
    for (; depth > 0 && at < code.size(); ++at)
        depth += code.at(at) == open ? 1 : code.at(at) == close ? -1 : 0;
    return at;
}

// The name a handler gives what it caught: "error" in `const std::exception &error`; none in
// `...`, `const ZantoError &` or `std::exception`.
QString caughtName(const QString &declaration)
{
    static const QRegularExpression last(uR"re(^(.*?)\b(\w+)\s*$)re"_s);
    static const QRegularExpression qualifiers(uR"re(\b(const|volatile)\b)re"_s);
    const QRegularExpressionMatch match = last.match(declaration);
    if (!match.hasMatch())
        return {};
    const QString type = match.captured(1).remove(qualifiers).trimmed();
    return type.isEmpty() || type.endsWith(u"::"_s) ? QString() : match.captured(2);
}

// Whether the handler's comments say why nothing is lost: at least three words of prose (a reason
// has a subject and what happens instead: "the caller retries"), commented-out code not counted,
// and no word that waves the failure away (ignored, swallowed, silently, without a word, best
// effort, nothing to do, can't happen, TODO...). "nothing lost" alone claims, it does not say why.
bool givesAReason(const QString &comments)
{
    static const QRegularExpression dismissal(
        uR"re(\bignor(e|ed|es|ing)\b|\bswallow|\bsilent(ly)?\b|without a word|best[- ]effort|nothing to do)re"
        uR"re(|\b(should|shouldn't|cannot|can't|must not|never|will not|won't)( ever)? happen|\b(TODO|FIXME|XXX)\b)re"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression word(uR"re(\p{L}+)re"_s);
    // A line that ends as a statement or a block does and holds code's punctuation: "retry();",
    // "if (failed) {". Prose may end in a semicolon too ("the row stays as it was;").
    static const QRegularExpression code(uR"re([(){}=<>\[\]].*[;{}]$|^[;{}]$)re"_s);
    static const QRegularExpression marks(uR"re(^\s*(//+|/\*+|\*+)|\*+/\s*$)re"_s);
    if (dismissal.match(comments).hasMatch())
        return false;
    int words = 0;
    for (QString line : comments.split(u'\n')) {
        line = line.remove(marks).trimmed();
        if (code.match(line).hasMatch())
            continue;
        for (auto it = word.globalMatch(line); it.hasNext(); it.next())
            ++words;
    }
    return words >= 3;
}

// The lines where a handler of `text` starts that neither logs the failure, nor hands it on, nor
// says in a comment why nothing is lost. Every handler counts, whatever it catches: `...`, the
// broad bases (`std::exception`, `ZantoError`) and the narrow ones alike, since a narrow one can
// drop its cause just as well (a `FileSystemError` turned into "no picture").
// - Logging: Qt's log macros (`qCWarning`, `qInfo`...) or a helper of ours whose name starts with
//   `log` (`logSalesFailure`, `_logDiagnostic`).
// - Handing on: `throw` (rethrown, or wrapped in a failure of our own), the failure kept
//   (`std::current_exception`, `currentFailureText`, `describeFailure`), or what was caught read
//   (`error.what()`, `failure.status()`, passed to the caller); `Q_UNUSED(error)` reads nothing.
// - A comment in the handler that gives a reason (see givesAReason); one before the catch says
//   nothing about what the handler does.
std::vector<int> unsaidCatchLines(const QString &text)
{
    static const QRegularExpression handler(uR"re(\bcatch\s*\()re"_s);
    static const QRegularExpression opening(uR"re(\s*\{)re"_s);
    static const QRegularExpression said(
        uR"re(\bthrow\b|\bcurrent_exception\b|\bcurrentFailureText\b|\bdescribeFailure\b)re"
        uR"re(|\bq(C)?(Debug|Info|Warning|Critical|Fatal)\b|\b_?log([A-Z_]\w*)?\s*\()re"_s);
    const Split parts = split(text);
    std::vector<int> lines;
    for (auto it = handler.globalMatch(parts.code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype afterDeclaration = closingOf(parts.code, match.capturedEnd(), u'(', u')');
        const QRegularExpressionMatch brace = opening.match(parts.code, afterDeclaration, QRegularExpression::NormalMatch,
                                                            QRegularExpression::AnchorAtOffsetMatchOption);
        if (!brace.hasMatch())
            continue;
        const qsizetype bodyStart = brace.capturedEnd();
        const qsizetype bodyEnd = closingOf(parts.code, bodyStart, u'{', u'}') - 1;
        QString body = parts.code.mid(bodyStart, bodyEnd - bodyStart);
        const QString declaration =
            parts.code.mid(match.capturedEnd(), afterDeclaration - 1 - match.capturedEnd()).trimmed();
        bool handed = false;
        if (const QString name = caughtName(declaration); !name.isEmpty()) {
            const QString quoted = QRegularExpression::escape(name);
            body.remove(QRegularExpression(uR"re(\bQ_UNUSED\s*\(\s*)re"_s + quoted + uR"re(\s*\))re"_s));
            body.remove(QRegularExpression(uR"re(\(\s*void\s*\)\s*)re"_s + quoted + uR"re(\b)re"_s));
            handed = body.contains(QRegularExpression(u"\\b"_s + quoted + u"\\b"_s));
        }
        if (handed || said.match(body).hasMatch()
            || givesAReason(parts.comments.mid(bodyStart, bodyEnd - bodyStart)))
            continue;
        lines.push_back(int(text.left(match.capturedStart()).count(u'\n')) + 1);
    }
    return lines;
}

struct Case
{
    const char *what;
    const char16_t *text;
    std::vector<int> lines;
};

void expectFound(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(unsaidCatchLines(QString::fromUtf16(c.text)), c.lines);
    }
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
    expectFound({
        {"on one line", u"try { f(); } catch (...) {}", {1}},
        {"a named type over two lines", u"try {\n    f();\n} catch (const std::exception &) {\n}\n", {3}},
        {"brace on its own line, a lone semicolon", u"x();\ncatch (Error &e)\n{\n    ;\n}\n", {2}},
        {"several", u"catch (...) {}\ny();\ncatch (...) { }\n", {1, 3}},
        {"a comment says why", u"catch (...) {\n    // the caller retries\n}", {}},
        {"a block comment says why", u"catch (...) { /* the queue keeps the job */ }", {}},
        {"it logs", u"catch (const Error &e) {\n    qCWarning(lc) << e.what();\n}", {}},
        {"a name that ends in catch", u"my_catch (x) {}\nrecatch(y) {}", {}},
    });
}

TEST(SilentFailures, TheCheckerFindsEveryHandlerThatTurnsAFailureIntoAFallbackUnsaid)
{
    expectFound({
        {"a fallback value", u"try { f(); } catch (...) {\n    return {};\n}", {1}},
        {"a flag over two lines", u"x();\ntry {\n    f();\n} catch (...) {\n    failed = true;\n}\n", {4}},
        {"a nested block", u"catch (...) { if (self) { emit failed(); } }", {1}},
        {"several", u"catch (...) { a = 1; }\ncatch (...) { b = 2; }", {1, 2}},
        {"a typed catch-all", u"catch (const std::exception &) {\n    return {};\n}", {1}},
        {"our own base", u"catch (const ZantoError &) { co_return false; }", {1}},
        {"a narrow type", u"catch (const FileSystemError &) { co_return std::nullopt; }", {1}},
        {"the second of two handlers", u"catch (const HttpFailure &f) { n = f.status(); }\ncatch (...) { n = 0; }", {2}},
        {"a caught name read only to be unused",
         u"catch (const std::exception &error) {\n    Q_UNUSED(error);\n    (void)error;\n    return {};\n}", {1}},
        {"a name that only looks like it", u"catch (const std::exception &e) { reset(); }", {1}},
        {"a comment before the catch says nothing of the handler",
         u"// the next tick asks again\ncatch (...) { return {}; }", {2}},
    });
}

TEST(SilentFailures, ALogCallOrAFailureHandedOnIsSaid)
{
    expectFound({
        {"it logs", u"catch (...) {\n    qCWarning(lc) << currentFailureText();\n    return {};\n}", {}},
        {"plain Qt logging", u"catch (...) { qWarning(\"lost\"); }", {}},
        {"a log helper of ours", u"catch (...) { logSalesFailure(u\"not stored\"_s); }", {}},
        {"the start-up log", u"catch (...) { _logDiagnostic(u\"no keyring\"_s); }", {}},
        {"it rethrows", u"catch (...) {\n    cleanUp();\n    throw;\n}", {}},
        {"it wraps the failure", u"catch (const Json::exception &e) { throw InvalidDataError(u\"bad\"_s); }", {}},
        {"it keeps the failure", u"catch (...) {\n    error = std::current_exception();\n}", {}},
        {"it keeps the text", u"catch (...) { failure = currentFailureText(); }", {}},
        {"it returns the text", u"catch (const ZantoError &failure) { return failure.message(); }", {}},
        {"it reads the status", u"catch (const HttpFailure &failure) { co_return failure.status() == 401; }", {}},
        {"it hands the failure to the caller", u"catch (const std::exception &error) { Q_EMIT failed(error); }", {}},
    });
}

TEST(SilentFailures, OnlyACommentThatSaysWhyNothingIsLostIsSaid)
{
    expectFound({
        {"a reason", u"catch (...) {\n    // the next tick asks again\n    return {};\n}", {}},
        {"a reason over two lines",
         u"catch (...) {\n    // The stored row stays as it was;\n    // the next cycle writes it.\n}", {}},
        {"a bare claim", u"catch (...) { /* nothing lost */ }", {1}},
        {"one word", u"catch (...) {\n    // ignore\n    return {};\n}", {1}},
        {"ignored, however long", u"catch (...) {\n    // errors here are ignored on purpose\n}", {1}},
        {"swallowed", u"catch (...) { /* the failure is swallowed here */ }", {1}},
        {"silently", u"catch (...) { // the store fails silently at times\n    return {};\n}", {1}},
        {"without a word", u"catch (...) {\n    // the attempt ends without a word\n}", {1}},
        {"best effort", u"catch (...) { // best effort, the cache may be gone\n}", {1}},
        {"cannot happen", u"catch (...) {\n    // this cannot happen with a sound file\n}", {1}},
        {"a note for later", u"catch (...) {\n    // TODO log the failure somewhere\n}", {1}},
        {"commented-out code", u"catch (...) {\n    // qCWarning(lc) << currentFailureText();\n    return {};\n}", {1}},
        {"commented-out block", u"catch (...) {\n    // if (failed) {\n    //     retry();\n    // }\n}", {1}},
    });
}

TEST(SilentFailures, LiteralsAndCommentsNeitherMoveABlockNorSpeakForIt)
{
    expectFound({
        {"an opening brace in a string", u"catch (...) { text = u\"{\"_s; }\nqWarning() << text;", {1}},
        {"a closing brace in a character", u"catch (...) { c = '}';\n    qWarning() << c; }", {}},
        {"an escaped quote before a brace", u"catch (...) { t = \"\\\"{\"; }\nlogIt();", {1}},
        {"a brace in a raw string", u"catch (...) { t = uR\"x(\" {)x\"_s; }\nqWarning() << t;", {1}},
        {"a brace in a comment", u"catch (...) { n = 0; /* { */ }\nqWarning() << n;", {1}},
        {"a digit separator is no character", u"catch (...) { n = 1'000; }\nm = '}';\nqWarning() << n;", {1}},
        {"a log call in a string", u"catch (...) { t = \"qWarning\"; }", {1}},
        {"a throw in a comment", u"catch (...) {\n    n = 0; // throw\n}", {1}},
        {"a catch in a string is none", u"text = u\"catch (...) {}\"_s;", {}},
        {"a catch in a comment is none", u"// catch (...) {}\nx();", {}},
    });
}

TEST(SilentFailures, NoCatchInTheProgramSwallowsAFailureUnsaid)
{
    // What ships: the application library and the program that loads it (demo/, tests/ and
    // bench/ do not).
    int filesRead = 0;
    const QStringList unsaid = findInProgram(unsaidCatchLines, {u"app"_s, u"host"_s}, filesRead);
    EXPECT_GT(filesRead, 100) << "the sources were not found under ZANTO_SOURCE_DIR";
    EXPECT_TRUE(unsaid.isEmpty()) << "catch blocks that neither log, nor hand the failure on, nor say why "
                                     "nothing is lost:\n"
                                  << unsaid.join(u'\n').toStdString();
}
