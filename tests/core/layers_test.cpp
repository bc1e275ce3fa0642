#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSet>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Which folders of ours each folder of zanto_core may include, bottom layer first. A folder
// depends only on the ones below it, so the foundations stay free of storage, printing and
// screens. data/local and data/sync form one layer (orders write their outbox operations).
const std::map<QString, QStringList> &allowedIncludes()
{
    static const std::map<QString, QStringList> table{
        {u"core"_s, {u"core"_s}},
        {u"i18n"_s, {u"i18n"_s}},
        {u"update"_s, {u"core"_s, u"update"_s}},
        {u"data/local"_s, {u"core"_s, u"data/local"_s, u"data/sync"_s}},
        {u"data/sync"_s, {u"core"_s, u"data/local"_s, u"data/sync"_s}},
        {u"data/p2p"_s, {u"core"_s, u"data/local"_s, u"data/sync"_s, u"data/p2p"_s}},
        {u"printing"_s, {u"core"_s, u"i18n"_s, u"data/local"_s, u"data/sync"_s, u"printing"_s}},
        {u"session"_s,
         {u"core"_s, u"i18n"_s, u"data/local"_s, u"data/sync"_s, u"data/p2p"_s, u"session"_s}},
    };
    return table;
}

// The folder an include names: "data/local/x.h" -> "data/local", "core/x.h" -> "core"; empty for
// a file of the same folder.
QString includedFolder(const QString &path)
{
    const QStringList parts = path.split(u'/');
    if (parts.size() < 2)
        return {};
    if (parts.first() == u"data"_s && parts.size() >= 3)
        return parts[0] + u'/' + parts[1];
    return parts.first();
}

struct Source
{
    QString path;
    QString text;
};

// Every header and source file in `folder` (and its subfolders when asked), read whole.
std::vector<Source> sourcesIn(const QString &folder, bool subfolders = false)
{
    std::vector<Source> sources;
    QDirIterator it(folder, {u"*.h"_s, u"*.cpp"_s}, QDir::Files,
                    subfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        sources.push_back({path, QString::fromUtf8(file.readAll())});
    }
    return sources;
}

} // namespace

TEST(Layers, CoreFoldersIncludeOnlyTheLayersBelowThem)
{
    const QString appDir = qEnvironmentVariable("ZANTO_SOURCE_DIR") + u"/app/"_s;
    const QRegularExpression include(uR"re(^\s*#\s*include\s+"([^"]+)")re"_s,
                                     QRegularExpression::MultilineOption);
    QStringList violations;
    int filesRead = 0;
    for (const auto &[folder, allowed] : allowedIncludes()) {
        for (const Source &source : sourcesIn(appDir + folder)) {
            ++filesRead;
            auto matches = include.globalMatch(source.text);
            while (matches.hasNext()) {
                const QString included = matches.next().captured(1);
                const QString target = includedFolder(included);
                if (!target.isEmpty() && !allowed.contains(target))
                    violations << source.path.mid(appDir.size()) + u" includes "_s + included;
            }
        }
    }
    EXPECT_GT(filesRead, 100) << "the sources were not found under " << appDir.toStdString();
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

namespace {

// The class headers of Qt Widgets ("QWidget", "QLabel"...), read from Qt's own include folder.
QSet<QString> widgetHeaders()
{
    QSet<QString> names;
    QDirIterator it(QLibraryInfo::path(QLibraryInfo::HeadersPath) + u"/QtWidgets"_s, QDir::Files);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (!name.contains(u'.'))
            names.insert(name);
    }
    names.insert(u"QtWidgets"_s);
    return names;
}

} // namespace

TEST(Layers, NoWidgetCodeBelowTheScreens)
{
    const QString appDir = qEnvironmentVariable("ZANTO_SOURCE_DIR") + u"/app/"_s;
    const QSet<QString> widgets = widgetHeaders();
    ASSERT_TRUE(widgets.contains(u"QWidget"_s)) << "Qt Widgets' headers were not found";
    const QRegularExpression include(uR"re(^\s*#\s*include\s+<(?:QtWidgets/)?([A-Za-z]+)>)re"_s,
                                     QRegularExpression::MultilineOption);
    QStringList violations;
    int filesRead = 0;
    for (const auto &[folder, allowed] : allowedIncludes()) {
        for (const Source &source : sourcesIn(appDir + folder)) {
            ++filesRead;
            auto matches = include.globalMatch(source.text);
            while (matches.hasNext()) {
                const QString header = matches.next().captured(1);
                if (widgets.contains(header))
                    violations << source.path.mid(appDir.size()) + u" includes <"_s + header + u'>';
            }
        }
    }
    EXPECT_GT(filesRead, 100) << "the sources were not found under " << appDir.toStdString();
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

// Screens ask repositories and query objects of the data layer; none runs a database job itself.
TEST(Layers, NoScreenCallsTheDatabaseDirectly)
{
    const QString uiDir = qEnvironmentVariable("ZANTO_SOURCE_DIR") + u"/app/ui"_s;
    const QStringList engine{u"data/local/zanto_database.h"_s, u"data/local/query.h"_s,
                             u"data/local/connection.h"_s};
    const QRegularExpression include(uR"re(^\s*#\s*include\s+"([^"]+)")re"_s, QRegularExpression::MultilineOption);
    const QRegularExpression job(uR"re(database\(\)\s*\.\s*(select|run|transaction|watch|insert|update|deleteWhere)\b)re"_s);
    QStringList violations;
    int filesRead = 0;
    for (const Source &source : sourcesIn(uiDir, true)) {
        ++filesRead;
        auto matches = include.globalMatch(source.text);
        while (matches.hasNext()) {
            const QString included = matches.next().captured(1);
            if (engine.contains(included))
                violations << source.path.mid(uiDir.size() + 1) + u" includes "_s + included;
        }
        if (const auto found = job.match(source.text); found.hasMatch())
            violations << source.path.mid(uiDir.size() + 1) + u" runs "_s + found.captured(0);
    }
    EXPECT_GT(filesRead, 100);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}
