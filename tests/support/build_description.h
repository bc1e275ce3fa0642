#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// How one target of the build compiles its files, as CMake resolved it.
struct BuildTarget
{
    QString name;
    QSet<QString> sources;
    QStringList definitions;
    QStringList includeFolders;
    QStringList precompiledHeaders;
};

// What the tests that run the compiler as the build does read of the build: the file that
// zanto_describe_targets (tests/CMakeLists.txt) writes.
struct BuildDescription
{
    std::vector<BuildTarget> targets;
    // Folders and files of the third-party headers the Windows build uses, each reached by the
    // first part of its include name (nlohmann, sqlite3.h, openssl...).
    std::vector<std::pair<QString, QString>> thirdParty;
    // The compiler's own folders (the Linux system's headers), which the build's commands leave out.
    QSet<QString> implicitFolders;

    [[nodiscard]] const BuildTarget *targetOf(const QString &file) const;
    [[nodiscard]] const BuildTarget *target(const QString &name) const;
    // The target's definitions and include folders as compiler arguments: folders under one of
    // `ownRoots` with -I (warned about as in the build), the libraries' with -isystem, the
    // compiler's own left out as the build leaves them out.
    [[nodiscard]] QStringList compileArguments(const BuildTarget &target, const QStringList &ownRoots) const;
};

// The description in `path`; empty when the file cannot be read.
[[nodiscard]] BuildDescription readBuildDescription(const QString &path);
