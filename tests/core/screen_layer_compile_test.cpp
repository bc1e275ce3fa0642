// ctest-cost: 90
// ctest-compile-check: yes
// The screens cannot reach the database engine: each of its headers refuses to compile in a file
// of the UI library, however the include gets there, while the rows, repositories and queries the
// screens read compile there, and the engine compiles in the core. Each planted file is checked
// (syntax and types only) by the build's compiler with the definitions, include folders and
// precompiled headers of the library that would build it.

#include "support/build_description.h"
#include "support/process_jobs.h"
#include "support/source_tree.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

const BuildDescription &buildDescription()
{
    static const BuildDescription description = readBuildDescription(QStringLiteral(ZANTO_BUILD_DESCRIPTION));
    return description;
}

bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// The target's precompiled headers as one header read before the file, as the build reads them.
QString preludeText(const BuildTarget &target)
{
    QString text;
    for (const QString &header : target.precompiledHeaders)
        text += u"#include "_s + (header.startsWith(u'<') ? header : u'"' + header + u'"') + u'\n';
    return text;
}

struct Planted
{
    const char *name;
    const char *target;
    QString code;
    bool compiles;
    // What the compiler's report says when the file is refused.
    QStringList says;
};

} // namespace

TEST(ScreenLayerCompile, TheUiLibraryRefusesTheEngineAndTakesWhatScreensRead)
{
    const BuildTarget *ui = buildDescription().target(u"zanto_ui"_s);
    const BuildTarget *core = buildDescription().target(u"zanto_core"_s);
    ASSERT_NE(ui, nullptr) << "no build description at " << ZANTO_BUILD_DESCRIPTION;
    ASSERT_NE(core, nullptr);
    ASSERT_FALSE(ui->precompiledHeaders.isEmpty());

    std::vector<Planted> cases{
        {"what screens read", "zanto_ui",
         u"#include \"data/local/catalogue_queries.h\"\n#include \"data/local/closing_figures.h\"\n"
         u"#include \"data/local/order_list_answer.h\"\n#include \"data/local/orders_repository.h\"\n"
         u"#include \"data/local/table_rows.h\"\n#include \"data/local/till_queries.h\"\n"
         u"#include \"printing/print_service.h\"\n#include \"providers.h\"\n"
         u"size_t seen(const Order &order) { return qHash(order) + size_t(order.totalCents); }\n"_s,
         true,
         {}},
        {"the engine in the core", "zanto_core",
         u"#include \"data/local/zanto_database.h\"\n"
         u"qint64 changed(Connection &c) { return c.execute(QStringLiteral(\"DELETE FROM peers\")); }\n"_s,
         true,
         {}},
        {"a data header that carries the engine", "zanto_ui", u"#include \"data/local/order_list_query.h\"\n"_s, false,
         {u"order_list_query.h"_s, u"database_connection.h is the database engine's"_s}},
    };
    const QStringList &engine = engineHeaders();
    std::vector<QByteArray> names;
    for (const QString &header : engine)
        names.push_back(header.toUtf8());
    for (qsizetype i = 0; i < engine.size(); ++i) {
        const QString name = QFileInfo(engine[i]).fileName();
        cases.push_back({names[std::size_t(i)].constData(), "zanto_ui", u"#include \""_s + engine[i] + u"\"\n"_s, false,
                         {name + u" is the database engine's: screens read rows through table_rows.h"_s}});
    }

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList ownRoots{QStringLiteral(ZANTO_SOURCE_ROOT), QStringLiteral(ZANTO_BINARY_ROOT)};
    const auto arguments = [&ownRoots](const BuildTarget &target) {
        return QStringList{u"-std=c++20"_s} + buildDescription().compileArguments(target, ownRoots);
    };
    // Each library's precompiled headers, compiled once with its settings and read first by each
    // file, as the build does.
    std::vector<ProcessJob> preludes;
    for (const BuildTarget *target : {ui, core}) {
        const QString prelude = folder.filePath(target->name + u"_prelude.h"_s);
        ASSERT_TRUE(writeFile(prelude, preludeText(*target)));
        preludes.push_back({target->name,
                            arguments(*target) << u"-x"_s << u"c++-header"_s << prelude << u"-o"_s << prelude + u".pch"_s,
                            -1,
                            {}});
    }
    runProcessJobs(QStringLiteral(ZANTO_CXX), preludes);
    for (const ProcessJob &job : preludes)
        ASSERT_EQ(job.exitCode, 0) << "the precompiled headers of " << job.label.toStdString()
                                   << " do not compile:\n" << job.output.toStdString();

    std::vector<ProcessJob> jobs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const BuildTarget &target = *buildDescription().target(QString::fromLatin1(cases[i].target));
        const QString file = folder.filePath(u"planted_"_s + QString::number(i) + u".cpp"_s);
        ASSERT_TRUE(writeFile(file, cases[i].code));
        jobs.push_back({QString::fromLatin1(cases[i].name),
                        arguments(target) << u"-fsyntax-only"_s << u"-include-pch"_s
                                          << folder.filePath(target.name + u"_prelude.h.pch"_s) << u"-x"_s << u"c++"_s
                                          << file,
                        -1,
                        {}});
    }
    runProcessJobs(QStringLiteral(ZANTO_CXX), jobs);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString output = QString::fromLocal8Bit(jobs[i].output);
        EXPECT_EQ(jobs[i].exitCode == 0, cases[i].compiles) << output.toStdString();
        if (!cases[i].compiles)
            EXPECT_NE(jobs[i].exitCode, -1) << "the compiler did not run: " << output.toStdString();
        for (const QString &said : cases[i].says)
            EXPECT_TRUE(output.contains(said)) << "expected \"" << said.toStdString() << "\" in:\n"
                                               << output.toStdString();
    }
}
