#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Screens open one another through the routes alone: a screen that includes another to build it
// closes a circle in the includes of app/ui again.
TEST(Routes, NoScreenIncludesAnotherScreen)
{
    const QString ui = qEnvironmentVariable("ZANTO_SOURCE_DIR") + u"/app/ui"_s;
    ASSERT_TRUE(QFileInfo(ui).isDir()) << ui.toStdString();
    const QStringList screens = {
        u"login_screen.h"_s,    u"pairing_screen.h"_s,  u"orders_screen.h"_s,
        u"tables_screen.h"_s,   u"sales_screen.h"_s,    u"settings_screen.h"_s,
        u"session_journal_screen.h"_s, u"catalog_screen.h"_s, u"updates_screen.h"_s,
        u"terminal_revoked_screen.h"_s,
    };
    const QRegularExpression include(uR"re(^\s*#\s*include\s+"([^"]+)")re"_s, QRegularExpression::MultilineOption);
    QStringList found;
    QMap<QString, QString> folderOf; // screen header -> the folder of the screen and its parts
    QStringList sources;
    QDirIterator files(ui, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        sources << file.filePath();
        if (screens.contains(file.fileName()))
            folderOf.insert(file.fileName(), file.path());
    }
    EXPECT_EQ(folderOf.size(), screens.size()) << "a screen header moved or was renamed";
    for (const QString &path : std::as_const(sources)) {
        const QFileInfo file(path);
        if (file.fileName() == u"routes.cpp")
            continue;
        QFile source(path);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(source.readAll());
        for (auto match = include.globalMatch(text); match.hasNext();) {
            const QString header = QFileInfo(match.next().captured(1)).fileName();
            if (folderOf.contains(header) && folderOf.value(header) != file.path())
                found << file.fileName() + u" includes "_s + header;
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}
