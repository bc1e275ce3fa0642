/*
 * Reads a folder of C++ sources into a map from relative path to text and answers questions about
 * its includes by pattern matching, without a preprocessor. includesOf is the base: it resolves
 * the includes of one file against the map, and both unresolvedIncludes and reachableFrom are
 * built on it. Apart from the two functions that load a tree, the checks touch no disk, so a
 * hand-made map works as well as a real folder.
 */
#include "support/source_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <deque>

using namespace Qt::StringLiterals;

SourceTree readSourceTree(const QString &appDir)
{
    SourceTree tree;
    const QDir root(appDir);
    QDirIterator it(appDir, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Keys are relative to appDir with forward slashes, the form in which includes are
        // written, so fileOfTree can look them up directly.
        tree.emplace(root.relativeFilePath(path), QString::fromUtf8(file.readAll()));
    }
    return tree;
}

const SourceTree &applicationSources()
{
    // The environment variable is read on the first call only; changing it later has no effect on
    // the tree.
    static const SourceTree tree = readSourceTree(qEnvironmentVariable("ZANTO_SOURCE_DIR") + u"/app"_s);
    return tree;
}

QStringList missedPlantedLines(const QStringList &reported, const QString &path, int lines)
{
    // With a wrong count the lines cannot be paired one to one, so the answer is the two numbers
    // and the whole report. This also keeps the indexing below in range.
    if (reported.size() != lines)
        return {u"%1 lines reported, %2 planted:"_s.arg(reported.size()).arg(lines), reported.join(u"\n"_s)};
    QStringList missed;
    for (int line = 1; line <= lines; ++line) {
        // The colon after the number matters: "a.cpp:1:" does not match a report for "a.cpp:12:".
        if (!reported[line - 1].startsWith(path + u":"_s + QString::number(line) + u":"_s))
            missed << reported[line - 1];
    }
    return missed;
}

const QStringList &engineHeaders()
{
    static const QStringList headers{
        u"data/local/connection.h"_s, u"data/local/database_connection.h"_s, u"data/local/expr.h"_s,
        u"data/local/query.h"_s,      u"data/local/rows_by_key.h"_s,         u"data/local/table_base.h"_s,
        u"data/local/tables.h"_s,     u"data/local/zanto_database.h"_s,      u"data/local/read_beside.h"_s,
    };
    return headers;
}

QStringList guardedHeaders(const SourceTree &tree)
{
    // Only blank space may stand between the #ifdef line and its #error; a comment or another
    // directive between them means the header does not count as guarded.
    static const QRegularExpression guard(uR"re(^\s*#\s*ifdef\s+ZANTO_SCREEN_LAYER\s*\n\s*#\s*error\b)re"_s,
                                          QRegularExpression::MultilineOption);
    QStringList headers;
    for (const auto &[path, text] : tree)
        if (path.endsWith(u".h"_s) && guard.match(text).hasMatch())
            headers << path;
    return headers;
}

namespace {

// A path inside the tree, or empty when it leaves app/ or names no file of it.
QString fileOfTree(const SourceTree &tree, const QString &path)
{
    // Cleaning folds the dots first: "ui/../core/money.h" becomes "core/money.h" and can be found,
    // while "../x.h" still points outside and is refused.
    const QString clean = QDir::cleanPath(path);
    if (clean.startsWith(u"../"_s) || clean.startsWith(u'/'))
        return {};
    return tree.count(clean) ? clean : QString();
}

} // namespace

std::vector<ResolvedInclude> includesOf(const SourceTree &tree, const QString &path)
{
    // Only blank space may precede the #, so an include behind // is not counted. Conditions are
    // not evaluated: includes in both branches of an #if are listed.
    static const QRegularExpression include(uR"re(^\s*#\s*include\s*(["<])([^">]+)[">])re"_s,
                                            QRegularExpression::MultilineOption);
    std::vector<ResolvedInclude> includes;
    const auto found = tree.find(path);
    if (found == tree.end())
        return includes;
    const QString folder = QFileInfo(path).path();
    for (auto match = include.globalMatch(found->second); match.hasNext();) {
        const QRegularExpressionMatch next = match.next();
        ResolvedInclude entry;
        entry.written = next.captured(2).trimmed();
        entry.quoted = next.captured(1) == u"\""_s;
        // From "ui/page.cpp", the name "card.h" is tried as "ui/card.h" and then as "card.h". A
        // file at the root has the folder ".", where both tries would be the same, so the first is
        // skipped.
        if (entry.quoted && folder != u"."_s)
            entry.target = fileOfTree(tree, folder + u'/' + entry.written);
        if (entry.target.isEmpty())
            entry.target = fileOfTree(tree, entry.written);
        includes.push_back(std::move(entry));
    }
    return includes;
}

bool isGeneratedInclude(const QString &written)
{
    const QString name = QFileInfo(written).fileName();
    return name.endsWith(u".moc"_s) || name.startsWith(u"moc_"_s) || name.startsWith(u"ui_"_s)
        || name.startsWith(u"qrc_"_s);
}

QStringList unresolvedIncludes(const SourceTree &tree)
{
    QStringList problems;
    for (const auto &[path, text] : tree) {
        for (const ResolvedInclude &include : includesOf(tree, path)) {
            // Names in angle brackets are left out because system and library headers are expected
            // to have no target.
            if (include.quoted && include.target.isEmpty() && !isGeneratedInclude(include.written))
                problems << path + u" includes "_s + include.written + u", which is no file of app/"_s;
        }
    }
    return problems;
}

std::map<QString, QString> reachableFrom(const SourceTree &tree, const QString &from,
                                         const std::function<bool(const QString &)> &follow)
{
    std::map<QString, QString> reached;
    // First in, first out makes the walk go breadth first, so the chain kept for a file is one
    // with the fewest includes.
    std::deque<std::pair<QString, QString>> pending{{from, from}};
    while (!pending.empty()) {
        // This copies the pair, which has to outlive the pop_front below.
        const auto [path, chain] = pending.front();
        pending.pop_front();
        for (const ResolvedInclude &include : includesOf(tree, path)) {
            // A file is recorded when first met, which ends the walk on circular includes and asks
            // follow once per file. The start itself is never reported, even when something
            // includes it back.
            if (include.target.isEmpty() || include.target == from || reached.count(include.target))
                continue;
            const QString next = chain + u" -> "_s + include.target;
            reached.emplace(include.target, next);
            if (follow(include.target))
                pending.emplace_back(include.target, next);
        }
    }
    return reached;
}
