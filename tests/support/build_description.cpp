/*
 * Turns a text of "key value" lines into a list of build targets and answers lookups on it.
 * Reading depends on order: a target line opens a record, and the lines after it fill that record
 * until the next target line. The lookups return pointers into the target list, so these hold only
 * while that list stays unchanged.
 */
#include "support/build_description.h"

#include <QDir>
#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

// Compares whole strings, so the file must be given as the absolute, cleaned path the reader
// stores; when two targets list it, the earlier one wins.
const BuildTarget *BuildDescription::targetOf(const QString &file) const
{
    for (const BuildTarget &target : targets) {
        if (target.sources.contains(file))
            return &target;
    }
    return nullptr;
}

const BuildTarget *BuildDescription::target(const QString &name) const
{
    const auto found = std::find_if(targets.begin(), targets.end(),
                                    [&name](const BuildTarget &target) { return target.name == name; });
    return found == targets.end() ? nullptr : &*found;
}

QStringList BuildDescription::compileArguments(const BuildTarget &target, const QStringList &ownRoots) const
{
    QStringList arguments;
    for (const QString &definition : target.definitions)
        arguments << u"-D"_s + definition;
    for (const QString &folder : target.includeFolders) {
        if (implicitFolders.contains(folder))
            continue;
        const bool ours = std::any_of(ownRoots.begin(), ownRoots.end(),
                                      [&folder](const QString &root) { return folder.startsWith(root); });
        arguments << (ours ? u"-I"_s : u"-isystem"_s) << folder;
    }
    return arguments;
}

BuildDescription readBuildDescription(const QString &path)
{
    BuildDescription description;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return description;
    QString folder;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const qsizetype space = line.indexOf(u' ');
        const QString key = line.left(space);
        const QString value = space < 0 ? QString() : line.mid(space + 1).trimmed();
        if (key == u"target"_s) {
            // Handled before the empty-value check, so even a bare target line opens a record and
            // the lines after it cannot land in the previous target.
            description.targets.push_back({value, {}, {}, {}, {}});
            continue;
        }
        if (value.isEmpty())
            continue;
        if (key == u"implicit"_s) {
            description.implicitFolders.insert(QDir::cleanPath(value));
        } else if (key == u"third-party"_s) {
            // "<include name's first part> <folder holding it>"
            const qsizetype split = value.indexOf(u' ');
            // Cuts at the first space only, so the folder may hold spaces, and stores the folder
            // first: "sqlite3.h C:/my libs" becomes ("C:/my libs", "sqlite3.h").
            description.thirdParty.emplace_back(value.mid(split + 1), value.left(split));
        } else if (description.targets.empty()) {
            // The keys below fill the last target, and back() on an empty vector is undefined.
            continue;
        } else if (key == u"folder"_s) {
            folder = value;
        } else if (key == u"source"_s) {
            // Relative sources resolve against the latest folder line: folder /a/b with source
            // ../c.cpp gives /a/c.cpp. An absolute source ignores the folder.
            description.targets.back().sources.insert(QDir::cleanPath(QDir(folder).absoluteFilePath(value)));
        } else if (key == u"define"_s) {
            if (!description.targets.back().definitions.contains(value))
                description.targets.back().definitions.append(value);
        } else if (key == u"include"_s) {
            const QString cleaned = QDir::cleanPath(value);
            if (!description.targets.back().includeFolders.contains(cleaned))
                description.targets.back().includeFolders.append(cleaned);
        } else if (key == u"pch"_s) {
            description.targets.back().precompiledHeaders.append(value);
        }
    }
    return description;
}
