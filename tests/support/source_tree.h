#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

// The application's sources as the layering checks read them: each path under app/ ("core/money.cpp",
// "providers.h") with its text. The checks are functions over it, so the real tree and a tree with
// a planted fault go through the same code.
using SourceTree = std::map<QString, QString>;

// What a check over a tree of planted faults got wrong, when it must report the first `lines` lines
// of `path` in order, each as "path:line: text": a text a line, empty when it reported just those.
[[nodiscard]] QStringList missedPlantedLines(const QStringList &reported, const QString &path, int lines);

// Every header and source under appDir, read whole.
[[nodiscard]] SourceTree readSourceTree(const QString &appDir);
// The checkout's own app/ (under ZANTO_SOURCE_DIR), read once per test program.
[[nodiscard]] const SourceTree &applicationSources();

// The headers of the database engine, named in this one list. Each refuses the UI library by its
// guard, an `#error` under `#ifdef ZANTO_SCREEN_LAYER` (the definition the UI library is built
// with); the layers test holds the list and the guards to each other both ways, so a header that
// loses its guard, or takes one without joining the list, fails there instead of leaving the checks.
[[nodiscard]] const QStringList &engineHeaders();
// The headers of the tree that carry the engine's guard, as read from their text.
[[nodiscard]] QStringList guardedHeaders(const SourceTree &tree);

// One include of a file: as written, and the file of the tree it reaches.
struct ResolvedInclude
{
    QString written;
    bool quoted = true;
    // The path in the tree; empty when it reaches none (a system header, a generated file, a fault).
    QString target;
};

// The includes of one file, resolved as the compiler looks: a quoted name beside the including
// file first, then from app/ (the include root); a name in angle brackets from app/ only. A name
// that reaches no file of the tree keeps an empty target.
[[nodiscard]] std::vector<ResolvedInclude> includesOf(const SourceTree &tree, const QString &path);

// Names that the build makes (Qt's generators); they are never in the tree.
[[nodiscard]] bool isGeneratedInclude(const QString &written);

// Quoted includes that reach no file of the tree and are not generated: "path includes name".
[[nodiscard]] QStringList unresolvedIncludes(const SourceTree &tree);

// The files a walk from `from` reaches through includes, without entering a file for which
// `follow` is false (the file itself is reported, its own includes are not read). Each reached file
// comes with the chain that led to it ("ui/a.cpp -> ui/a.h -> data/local/x.h").
[[nodiscard]] std::map<QString, QString> reachableFrom(const SourceTree &tree, const QString &from,
                                                       const std::function<bool(const QString &)> &follow);
