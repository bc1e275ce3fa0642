#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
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

// Whether the handler's comments say why nothing is lost, commented-out code not counted. A reason
// says where the failure goes, what makes up for it or why there was nothing to keep, and to say
// any of those it names what it speaks of and says what that does or is: one of its statements (a
// sentence, or a part of one after a colon or a semicolon) opens with a word that introduces a
// name (the, a, an, no, each, every, its, their, our, this, that, these, those) and runs to three
// words or more ("the caller logs it", "the next tick asks again", "no transaction is left", "Kept
// pending: the next cycle sends it again"). A demonstrative that stands alone ("this is handled")
// names nothing. A fragment says nothing however it is worded ("already handled", "use the
// default", "so be it", "nothing lost"), and a comment that waves the failure away (ignored,
// swallowed, silently, best effort, does not matter, cannot happen, TODO...) gives no reason
// whatever else it holds.
bool givesAReason(const QString &comments)
{
    static const QRegularExpression dismissal(
        uR"re(\bignor(e|ed|es|ing)\b|\bswallow|\bsilent(ly)?\b|without a word|best[- ]effort|nothing to do)re"
        uR"re(|\b(should|shouldn't|cannot|can't|must not|never|will not|won't)( ever)? happen|\b(TODO|FIXME|XXX)\b)re"
        uR"re(|\b(does not|doesn't|do not|don't|no) matter\b|\bno (need|problem)\b|\b(don't|do not) care\b|\bwhatever\b|\bfine\b)re"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression named(
        uR"re(^[^\p{L}]*(the|an?|no|each|every|its|their|our|(this|that|these|those)(?!\s+(is|are|was|were|has|have|had)\b))\b)re"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression word(uR"re(\p{L}+)re"_s);
    // A line that ends as a statement or a block does and holds code's punctuation: "retry();",
    // "if (failed) {". Prose may end in a semicolon too ("the row stays as it was;").
    static const QRegularExpression code(uR"re([(){}=<>\[\]].*[;{}]$|^[;{}]$)re"_s);
    static const QRegularExpression marks(uR"re(^\s*(//+|/\*+|\*+)|\*+/\s*$)re"_s);
    // A statement ends where a sentence does, or at a colon or a semicolon ("Signed out all the
    // same: the login screen must come"); "::" and a dot inside a name ("catalog_error.log") go on.
    static const QRegularExpression statementEnd(uR"re([.;!?](\s|$)|(?<!:):(?!:))re"_s);
    if (dismissal.match(comments).hasMatch())
        return false;
    QStringList prose;
    for (QString line : comments.split(u'\n')) {
        line = line.remove(marks).trimmed();
        if (!code.match(line).hasMatch())
            prose << line;
    }
    for (const QString &statement : prose.join(u' ').split(statementEnd)) {
        if (!named.match(statement).hasMatch())
            continue;
        int words = 0;
        for (auto it = word.globalMatch(statement); it.hasNext(); it.next())
            ++words;
        if (words >= 3)
            return true;
    }
    return false;
}

// Whether `code` makes a `LogWarning` and calls it at once: `LogWarning(lcCart, "cart write:")(text)`.
bool callsLogWarning(const QString &code)
{
    static const QRegularExpression made(uR"re(\bLogWarning\s*([({]))re"_s);
    static const QRegularExpression called(uR"re(\s*\()re"_s);
    for (auto it = made.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QChar open = match.captured(1).front();
        const qsizetype after = closingOf(code, match.capturedEnd(), open, open == u'(' ? u')' : u'}');
        if (called.match(code, after, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
                .hasMatch())
            return true;
    }
    return false;
}

// Whether `code` logs: through Qt's log macros, a write to the standard error (what the start-up
// log does), a `LogWarning` or one of `helpers`.
bool logs(const QString &code, const QSet<QString> &helpers)
{
    static const QRegularExpression qtLog(uR"re(\bq(C)?(Debug|Info|Warning|Critical|Fatal)\b|\bstderr\b|\bstd::cerr\b)re"_s);
    if (qtLog.match(code).hasMatch() || callsLogWarning(code))
        return true;
    static const QRegularExpression call(uR"re(\b(\w+)\s*\()re"_s);
    for (auto it = call.globalMatch(code); it.hasNext();) {
        if (helpers.contains(it.next().captured(1)))
            return true;
    }
    return false;
}

// The project's log helpers, found in the code of its files (comments and literals blanked): each
// object made of `LogWarning` (`constexpr LogWarning logSyncFailure(lcTillSync);`), and each
// function or lambda named `log`, `logWhat` or `_logWhat` whose body logs (see logs), through
// another helper too (`logCheckoutFailure`, `_logDiagnostic`, `IndexRepair::log`). A
// name that only looks like one logs nothing: `logout` (however it logs what it does), SQLite's
// write-ahead `logGrew` hook, a helper the program never defines.
QSet<QString> logHelpersIn(const QStringList &codes)
{
    static const QRegularExpression object(uR"re(\bLogWarning\s+(?!final\b)(\w+)\s*[({=])re"_s);
    static const QRegularExpression function(uR"re(\b(_?log(?:[A-Z_]\w*)?)\s*\()re"_s);
    static const QRegularExpression lambda(uR"re(\b(_?log(?:[A-Z_]\w*)?)\s*=\s*\[)re"_s);
    static const QRegularExpression functionBody(uR"re((\s|\bconst\b|\bnoexcept\b|\boverride\b|\bfinal\b)*(->[^;{]*)?\{)re"_s);
    static const QRegularExpression lambdaBody(uR"re((\s|\bmutable\b|\bnoexcept\b)*(->[^;{]*)?\{)re"_s);
    static const QRegularExpression parameters(uR"re(\s*\()re"_s);
    const auto at = [](const QRegularExpression &pattern, const QString &code, qsizetype offset) {
        return pattern.match(code, offset, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    };
    QSet<QString> helpers;
    std::vector<std::pair<QString, QString>> named; // a log... function's name and body
    const auto keep = [&](const QString &code, const QString &name, const QRegularExpressionMatch &body) {
        if (body.hasMatch())
            named.emplace_back(name, code.mid(body.capturedEnd(), closingOf(code, body.capturedEnd(), u'{', u'}')
                                                                         - 1 - body.capturedEnd()));
    };
    for (const QString &code : codes) {
        for (auto it = object.globalMatch(code); it.hasNext();)
            helpers.insert(it.next().captured(1));
        for (auto it = function.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            keep(code, match.captured(1), at(functionBody, code, closingOf(code, match.capturedEnd(), u'(', u')')));
        }
        for (auto it = lambda.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            qsizetype after = closingOf(code, match.capturedEnd(), u'[', u']');
            if (const auto open = at(parameters, code, after); open.hasMatch())
                after = closingOf(code, open.capturedEnd(), u'(', u')');
            keep(code, match.captured(1), at(lambdaBody, code, after));
        }
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto &[name, body] : named) {
            if (!helpers.contains(name) && logs(body, helpers)) {
                helpers.insert(name);
                grew = true;
            }
        }
    }
    return helpers;
}

// Whether the brace at `brace` opens a block (a body, a branch), not a braced value (`Result{...}`).
bool isBlockBrace(const QString &code, qsizetype brace)
{
    qsizetype before = brace - 1;
    while (before >= 0 && code.at(before).isSpace())
        --before;
    if (before < 0 || QStringView(u");{}:]").contains(code.at(before)))
        return true;
    static const QStringList blockWords{u"else"_s, u"try"_s, u"do"_s};
    return blockWords.contains(tokenBefore(code, before + 1));
}

// The opening brace of the block that the brace at `close` ends; 0 when none does.
qsizetype openingOf(const QString &code, qsizetype close)
{
    int depth = 0;
    for (qsizetype at = close; at >= 0; --at) {
        depth += code.at(at) == u'}' ? 1 : code.at(at) == u'{' ? -1 : 0;
        if (depth == 0)
            return at;
    }
    return 0;
}

// Whether the bracket at `paren` opens the arguments of a call or a constructor (`describe(`,
// `failed(`, `LogWarning(lc)(`, `Result{`), not a condition, a cast or a grouping.
bool opensACall(const QString &code, qsizetype paren)
{
    static const QStringList notCalls{u"if"_s,     u"while"_s,  u"for"_s,       u"switch"_s,   u"sizeof"_s,
                                      u"alignof"_s, u"decltype"_s, u"typeid"_s, u"noexcept"_s, u"return"_s,
                                      u"co_return"_s, u"co_await"_s, u"co_yield"_s, u"throw"_s};
    static const QRegularExpression cast(uR"re(_cast\s*<[^<>]*>\s*$)re"_s);
    qsizetype before = paren - 1;
    while (before >= 0 && code.at(before).isSpace())
        --before;
    if (before < 0)
        return false;
    const QChar c = code.at(before);
    if (isIdentifierChar(c))
        return !notCalls.contains(tokenBefore(code, before + 1));
    if (c == u'>')
        return !cast.match(code.left(before + 1)).hasMatch();
    return c == u')' || c == u']';
}

// Whether the handler hands on what it caught, named `name`: rethrown, returned (`return
// failure.message();`), stored (`text = error.what();`) or passed to a call or a constructor
// (`Q_EMIT failed(error)`, `SyncOutcome::failed(describe(error))`). Reading it alone hands nothing
// on: `error.what();`, `(void)error;`, `Q_UNUSED(error)`, a test (`if (failure.status() == 404)`),
// nor does a member that shares its name (`state.error`).
bool handsOn(QString body, const QString &name)
{
    const QString quoted = QRegularExpression::escape(name);
    for (const QString &discard : {uR"re(\bQ_UNUSED\s*\(\s*%1\s*\))re"_s, uR"re(\(\s*void\s*\)\s*%1\b)re"_s,
                                   uR"re(\bstatic_cast\s*<\s*void\s*>\s*\(\s*%1\s*\))re"_s,
                                   uR"re(\bstd::ignore\s*=\s*%1\b)re"_s})
        body.remove(QRegularExpression(discard.arg(quoted)));
    static const QRegularExpression handing(uR"re(\b(return|co_return|co_yield|throw)\b|(?<![=!<>])=(?!=))re"_s);
    const QRegularExpression use(uR"re((?<![\w.]|->|::))re"_s + quoted + uR"re(\b)re"_s);
    for (auto it = use.globalMatch(body); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        // Out through the brackets around this use, to the start of its statement.
        qsizetype start = at;
        int depth = 0;
        for (; start > 0; --start) {
            const QChar c = body.at(start - 1);
            if (c == u')' || c == u']' || c == u'}') {
                if (c == u'}' && depth == 0 && isBlockBrace(body, openingOf(body, start - 1)))
                    break;
                ++depth;
            } else if (c == u'(' || c == u'[' || c == u'{') {
                if (depth > 0) {
                    --depth;
                    continue;
                }
                if (c == u'{' && isBlockBrace(body, start - 1))
                    break;
                if ((c == u'(' && opensACall(body, start - 1)) || (c == u'{' && opensACall(body, start - 1)))
                    return true;
            } else if (c == u';' && depth == 0) {
                break;
            }
        }
        if (handing.match(body.mid(start, at - start)).hasMatch())
            return true;
    }
    return false;
}

// The lines where a handler of `text` starts that neither logs the failure, nor hands it on, nor
// says in a comment why nothing is lost. Every handler counts, whatever it catches: `...`, the
// broad bases (`std::exception`, `ZantoError`) and the narrow ones alike, since a narrow one can
// drop its cause just as well (a `FileSystemError` turned into "no picture").
// - Logging: Qt's log macros (`qCWarning`, `qInfo`...), a write to the standard error, a
//   `LogWarning` called at once (`LogWarning(lcCart, "cart write:")(text)`) or one of the log
//   helpers `helpers` names.
// - Handing on: `throw` (rethrown, or wrapped in a failure of our own), the failure kept
//   (`std::current_exception`, `currentFailureText`, `describeFailure`), or what was caught handed
//   on (see handsOn).
// - A comment in the handler that gives a reason (see givesAReason); one before the catch says
//   nothing about what the handler does.
std::vector<int> unsaidCatchLines(const QString &text, const Split &parts, const QSet<QString> &helpers)
{
    static const QRegularExpression handler(uR"re(\bcatch\s*\()re"_s);
    static const QRegularExpression opening(uR"re(\s*\{)re"_s);
    static const QRegularExpression keeps(
        uR"re(\bthrow\b|\bcurrent_exception\b|\bcurrentFailureText\b|\bdescribeFailure\b)re"_s);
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
        const QString body = parts.code.mid(bodyStart, bodyEnd - bodyStart);
        const QString declaration =
            parts.code.mid(match.capturedEnd(), afterDeclaration - 1 - match.capturedEnd()).trimmed();
        const QString name = caughtName(declaration);
        if ((!name.isEmpty() && handsOn(body, name)) || keeps.match(body).hasMatch() || logs(body, helpers)
            || givesAReason(parts.comments.mid(bodyStart, bodyEnd - bodyStart)))
            continue;
        lines.push_back(int(text.left(match.capturedStart()).count(u'\n')) + 1);
    }
    return lines;
}

// The same for a text alone, with the log helpers it defines.
std::vector<int> unsaidCatchLines(const QString &text)
{
    const Split parts = split(text);
    return unsaidCatchLines(text, parts, logHelpersIn({parts.code}));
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

// What unsaidCatchLines finds in every header and source of the folders, as "path:line", with the
// log helpers they all define.
QStringList findInProgram(const QStringList &folders, int &filesRead)
{
    const QString root = qEnvironmentVariable("ZANTO_SOURCE_DIR") + u'/';
    QStringList found;
    std::vector<std::tuple<QString, QString, Split>> files; // path, text, its parts
    for (const QString &folder : folders) {
        QDirIterator it(root + folder, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                found << path.mid(root.size()) + u": unreadable"_s;
                continue;
            }
            const QString text = QString::fromUtf8(file.readAll());
            files.emplace_back(path.mid(root.size()), text, split(text));
        }
    }
    filesRead = int(files.size());
    QStringList codes;
    for (const auto &[path, text, parts] : files)
        codes << parts.code;
    const QSet<QString> helpers = logHelpersIn(codes);
    for (const auto &[path, text, parts] : files) {
        for (const int line : unsaidCatchLines(text, parts, helpers))
            found << path + u':' + QString::number(line);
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
        {"a log helper of ours",
         u"constexpr LogWarning logSalesFailure(lcSales);\ncatch (...) { logSalesFailure(u\"not stored\"_s); }", {}},
        {"the start-up log",
         u"void _logDiagnostic(const QString &message)\n{\n    std::fputs(qPrintable(message), stderr);\n}\n"
         u"catch (...) { _logDiagnostic(u\"no keyring\"_s); }",
         {}},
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

TEST(SilentFailures, AReasonSaysWhereTheFailureGoesWhatMakesUpForItOrWhyNothingWasThere)
{
    expectFound({
        {"logged elsewhere", u"catch (...) {\n    // Already logged by the sync service; the badge says it all.\n    co_return false;\n}", {}},
        {"the caller has it", u"catch (...) {\n    // The caller holds the failure and logs it.\n    return text;\n}", {}},
        {"written down", u"catch (...) {\n    // The import wrote it to catalog_error.log.\n}", {}},
        {"a text stands for it", u"catch (...) {\n    // Thrown without a description: this text stands for it.\n    return t;\n}", {}},
        {"kept", u"catch (...) { /* Kept pending: the next cycle sends it again. */ }", {}},
        {"still offered", u"catch (...) {\n    // The suggestions are still offered below.\n}", {}},
        {"nothing there to lose", u"catch (...) {\n    // A host without the channel has no keyboard to show or hide.\n}", {}},
        {"nothing left", u"catch (...) {\n    // No transaction left to end, SQLite ended it.\n}", {}},
        {"a claim and its reason",
         u"catch (...) {\n    // The system keyboard is a convenience: every field offers the till's own keys.\n}", {}},
        {"a causal word", u"catch (...) { /* the row was never written, because the write failed first */ }", {}},
        {"a fallback named only", u"catch (...) {\n    // use the default\n    return fallback;\n}", {1}},
        {"already handled", u"catch (...) {\n    // already handled\n    return {};\n}", {1}},
        {"so be it", u"catch (...) { /* so be it */ }", {1}},
        {"a fragment that names a place", u"catch (...) {\n    // Already handled by the caller.\n}", {1}},
        {"a pronoun names nothing", u"catch (...) {\n    // It is handled elsewhere.\n}", {1}},
        {"a demonstrative alone names nothing", u"catch (...) {\n    // This is handled elsewhere.\n}", {1}},
        {"a claim and a fragment", u"catch (...) {\n    // Handled: so be it.\n}", {1}},
        {"an article and too little", u"catch (...) {\n    // Failed: the default.\n}", {1}},
        {"an instruction", u"catch (...) {\n    // keep going\n}", {1}},
        {"a claim and a word", u"catch (...) {\n    // Nothing lost: really.\n}", {1}},
        {"a claim and a code name", u"catch (...) {\n    // see: Sync::run\n}", {1}},
        {"it does not matter, whatever follows",
         u"catch (...) {\n    // The outcome does not matter here; the load shows what is stored.\n}", {1}},
        {"no need", u"catch (...) { /* no need to tell anyone, the screen shows it */ }", {1}},
        {"fine", u"catch (...) {\n    // The old value: it is fine.\n}", {1}},
        {"a note for later in code beside a reason",
         u"catch (...) {\n    // The next tick asks again.\n    // TODO: retry(now);\n}", {1}},
    });
}

TEST(SilentFailures, EveryLogHelperTheProgramDefinesLogs)
{
    expectFound({
        {"a LogWarning called at once", u"catch (...) { LogWarning(lcSync)(u\"not sent\"_s); }", {}},
        {"a LogWarning with a prefix", u"catch (...) {\n    LogWarning(lcCart, \"cart write:\")(text);\n}", {}},
        {"a LogWarning of ours, under any name",
         u"constexpr LogWarning warnCart(lcCart);\nvoid f()\n{\n    try {\n        g();\n    } catch (...) {\n"
         u"        warnCart(u\"lost\"_s);\n    }\n}",
         {}},
        {"a function that logs",
         u"void logCheckoutFailure(const QString &step, const QString &message)\n{\n"
         u"    qCWarning(lcCheckout).noquote() << step << message;\n}\ncatch (...) { logCheckoutFailure(a, b); }",
         {}},
        {"through another helper",
         u"void logStep(const QString &s) { qCInfo(lc) << s; }\nvoid _logAgain(QString s) { logStep(s); }\n"
         u"catch (...) { _logAgain(u\"x\"_s); }",
         {}},
        {"a lambda that logs", u"const auto logDropped = [&](const QString &t) { qCInfo(lc) << t; };\ncatch (...) { logDropped(t); }", {}},
        {"a member that logs",
         u"void IndexRepair::log(const IndexFindings &found) const\n{\n    qCWarning(lcDatabase) << found.text;\n}\n"
         u"catch (...) { IndexRepair::log(found); }",
         {}},
        {"a LogWarning made and never called", u"catch (...) { LogWarning(lcSync); }", {1}},
        {"a name that starts as a helper's, logging what it does",
         u"void logout() { qCInfo(lc) << \"signing out\"; _token.clear(); }\ncatch (...) { logout(); }", {2}},
        {"a hook named for the database's log",
         u"int Connection::logGrew(void *c, int pages)\n{\n    return pages;\n}\ncatch (...) { logGrew(this, 0); }", {5}},
        {"a helper nobody defines", u"catch (...) { logSomewhere(u\"x\"_s); }", {1}},
        {"a log helper's name in a comment", u"// logCheckoutFailure(a, b);\ncatch (...) { logCheckoutFailure(a, b); }", {2}},
    });
}

TEST(SilentFailures, TheCaughtFailureCountsOnlyWhenHandedOn)
{
    expectFound({
        {"stored", u"catch (const std::exception &error) {\n    lookupError = QString::fromUtf8(error.what());\n}", {}},
        {"stored as a choice", u"catch (const HttpFailure &failure) {\n    heard = failure.status() == 401 ? Refused : Other;\n}", {}},
        {"passed in a condition",
         u"catch (const HttpFailure &error) {\n    if (error.status() == 409)\n        failure = Conflict;\n"
         u"    else if (memberRefused(error))\n        failure = Blocked;\n}",
         {}},
        {"returned in a value", u"catch (const ZantoError &e) { co_return Result{false, e.message()}; }", {}},
        {"returned through a cast", u"catch (const HttpFailure &f) { return static_cast<int>(f.status()); }", {}},
        {"passed to a call after a block", u"catch (const ZantoError &e) {\n    if (self) {\n        reset();\n    }\n    show(e);\n}", {}},
        {"read alone", u"catch (const std::exception &e) {\n    e.what();\n    return {};\n}", {1}},
        {"unused on purpose", u"catch (const std::exception &error) { (void)error; }", {1}},
        {"cast away", u"catch (const std::exception &error) { static_cast<void>(error); }", {1}},
        {"only tested", u"catch (const HttpFailure &failure) {\n    if (failure.status() == 404)\n        return {};\n    return {};\n}", {1}},
        {"a member of the same name", u"catch (const std::exception &error) { return state.error; }", {1}},
        {"read after a block ended", u"catch (const ZantoError &e) {\n    if (self) {\n        show(x);\n    }\n    e.message();\n}", {1}},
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
    const QStringList unsaid = findInProgram({u"app"_s, u"host"_s}, filesRead);
    EXPECT_GT(filesRead, 100) << "the sources were not found under ZANTO_SOURCE_DIR";
    EXPECT_TRUE(unsaid.isEmpty()) << "catch blocks that neither log, nor hand the failure on, nor say why "
                                     "nothing is lost:\n"
                                  << unsaid.join(u'\n').toStdString();
}
