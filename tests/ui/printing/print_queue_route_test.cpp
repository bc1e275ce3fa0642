#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The print queue is opened from several screens; they reach it through the routes, so none of
// their folders depends on this one, and the ticket preview they share lives beside the routes.
TEST(PrintQueueRoute, OnlyTheRoutesIncludeThePrintQueue)
{
    const QString ui = qEnvironmentVariable("ZANTO_SOURCE_DIR") + u"/app/ui"_s;
    ASSERT_TRUE(QFileInfo(ui).isDir()) << ui.toStdString();
    const QRegularExpression include(uR"re(^\s*#\s*include\s+"ui/printing/([^"]+)")re"_s,
                                     QRegularExpression::MultilineOption);
    QStringList found;
    QDirIterator files(ui, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        if (file.path() == ui + u"/printing"_s || file.filePath() == ui + u"/routes.cpp"_s)
            continue;
        QFile source(file.filePath());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << file.filePath().toStdString();
        const QString text = QString::fromUtf8(source.readAll());
        for (auto match = include.globalMatch(text); match.hasNext();)
            found << file.filePath().mid(ui.size() + 1) + u" includes "_s + match.next().captured(1);
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}
