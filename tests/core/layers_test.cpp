#include "support/source_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The layers of app/, bottom first. A layer includes itself and the layers it names; the upper
// ones include everything below them. data/local and data/sync are one layer (orders write their
// outbox operations). The till's work and the service container sit below the screens, so neither
// reaches a widget; only the program's entry, which assembles the window, sees everything.
struct Layer
{
    QString name;
    // Folders end with '/'; files at the root of app/ are named whole.
    QStringList places;
    QStringList uses;
    bool allBelow = false;
    bool widgets = false;
};

const std::vector<Layer> &layers()
{
    static const std::vector<Layer> table{
        {u"core"_s, {u"core/"_s}, {}},
        {u"i18n"_s, {u"i18n/"_s}, {}},
        {u"update"_s, {u"update/"_s}, {u"core"_s}},
        {u"data"_s, {u"data/local/"_s, u"data/sync/"_s}, {u"core"_s}},
        {u"data/p2p"_s, {u"data/p2p/"_s}, {u"core"_s, u"data"_s}},
        {u"printing"_s, {u"printing/"_s}, {u"core"_s, u"i18n"_s, u"data"_s}},
        {u"session"_s, {u"session/"_s}, {u"core"_s, u"i18n"_s, u"data"_s, u"data/p2p"_s}},
        {u"till"_s, {u"till/"_s}, {}, true},
        {u"container"_s, {u"providers.h"_s, u"providers.cpp"_s}, {}, true},
        {u"ui"_s, {u"ui/"_s}, {}, true, true},
        {u"entry"_s,
         {u"application_main.h"_s, u"application_main.cpp"_s, u"main.cpp"_s, u"app_entry.h"_s},
         {},
         true,
         true},
    };
    return table;
}

// The index in layers() of the layer holding path, or -1.
int layerOf(const QString &path)
{
    const std::vector<Layer> &table = layers();
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (const QString &place : table[i].places) {
            if (place.endsWith(u'/') ? path.startsWith(place) : path == place)
                return int(i);
        }
    }
    return -1;
}

bool mayInclude(int layer, int target)
{
    const Layer &own = layers()[std::size_t(layer)];
    if (target == layer || (own.allBelow && target < layer))
        return true;
    return own.uses.contains(layers()[std::size_t(target)].name);
}

// Every file belongs to a layer, every include of ours reaches a file of the tree, and no include
// reaches a layer the including one may not use.
QStringList layerProblems(const SourceTree &tree)
{
    QStringList problems = unresolvedIncludes(tree);
    for (const auto &[path, text] : tree) {
        const int layer = layerOf(path);
        if (layer < 0) {
            problems << path + u" belongs to no layer"_s;
            continue;
        }
        for (const ResolvedInclude &include : includesOf(tree, path)) {
            if (include.target.isEmpty())
                continue;
            const int target = layerOf(include.target);
            if (target >= 0 && !mayInclude(layer, target))
                problems << path + u" ("_s + layers()[std::size_t(layer)].name + u") includes "_s + include.written
                                + u" ("_s + layers()[std::size_t(target)].name + u')';
        }
    }
    return problems;
}

// Qt's headers as the compiler finds them, from Qt's own include folder: every file of each module's
// folder, by its name below that folder ("qwidget.h", "QLabel", "private/qwidget_p.h" through the
// version folder) and by the module's name before it ("QtWidgets/QLabel"), compared without case as
// a Windows build would find them.
class QtHeaders
{
public:
    QtHeaders()
    {
        const QDir root(QLibraryInfo::path(QLibraryInfo::HeadersPath));
        for (const QString &module : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QSet<QString> &names = module.endsWith(u"Widgets"_s, Qt::CaseInsensitive) ? _widgets : _others;
            names.insert(module.toLower());
            const QDir folder(root.filePath(module));
            QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QStringList parts = folder.relativeFilePath(it.next()).toLower().split(u'/');
                // Every tail of the path is a name an include folder of the module can reach.
                for (qsizetype first = 0; first < parts.size(); ++first)
                    names.insert(parts.mid(first).join(u'/'));
                names.insert(module.toLower() + u'/' + parts.join(u'/'));
            }
        }
    }

    // Whether an include that reaches no file of the tree names a header of a Widgets module. A name
    // that another module holds as well is that module's, as the lower layers, built without Widgets,
    // find it (Widgets keeps a copy of QtGui's qaction.h).
    [[nodiscard]] bool isWidgets(const QString &written) const
    {
        const QString name = QDir::cleanPath(written).toLower();
        return !_others.contains(name) && _widgets.contains(name);
    }

private:
    QSet<QString> _widgets;
    QSet<QString> _others;
};

const QtHeaders &qtHeaders()
{
    static const QtHeaders headers;
    return headers;
}

// No layer below the screens includes a Qt Widgets header, however its name is written.
QStringList widgetProblems(const SourceTree &tree)
{
    QStringList problems;
    for (const auto &[path, text] : tree) {
        const int layer = layerOf(path);
        if (layer < 0 || layers()[std::size_t(layer)].widgets)
            continue;
        for (const ResolvedInclude &include : includesOf(tree, path)) {
            if (include.target.isEmpty() && qtHeaders().isWidgets(include.written))
                problems << path + u" includes "_s + include.written;
        }
    }
    return problems;
}

// Screens read through repositories and query objects of the data layer. No file of app/ui reaches
// the engine by its includes, however many headers of other layers lie between, and none runs a
// job. The compiler refuses the same includes (each engine header stops a build of the UI library:
// screen_layer_compile_test.cpp); this walk names the chain that leads there.
QStringList engineProblems(const SourceTree &tree)
{
    const QSet<QString> engine(engineHeaders().begin(), engineHeaders().end());
    static const QRegularExpression job(
        uR"re(database\(\)\s*\.\s*(select|run|transaction|watch|insert|update|deleteWhere)\b)re"_s);
    QStringList problems;
    for (const auto &[path, text] : tree) {
        if (!path.startsWith(u"ui/"_s))
            continue;
        for (const auto &[reached, chain] : reachableFrom(tree, path, [](const QString &) { return true; })) {
            if (engine.contains(reached))
                problems << chain;
        }
        if (const QRegularExpressionMatch found = job.match(text); found.hasMatch())
            problems << path + u" runs "_s + found.captured(0);
    }
    return problems;
}

} // namespace

TEST(Layers, EachFolderIncludesOnlyTheLayersBelowIt)
{
    const SourceTree &tree = applicationSources();
    ASSERT_GT(tree.size(), 100u) << "the sources were not found under ZANTO_SOURCE_DIR/app";
    const QStringList problems = layerProblems(tree);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST(Layers, NoWidgetCodeBelowTheScreens)
{
    ASSERT_TRUE(qtHeaders().isWidgets(u"QWidget"_s)) << "Qt Widgets' headers were not found";
    ASSERT_GT(applicationSources().size(), 100u);
    const QStringList problems = widgetProblems(applicationSources());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// Every spelling that reaches a header of Qt Widgets counts, and only those.
TEST(Layers, EverySpellingOfAWidgetsHeaderIsOne)
{
    const std::pair<const char16_t *, bool> cases[] = {
        {u"QWidget", true},
        {u"QtWidgets", true},
        {u"QtWidgets/QLabel", true},
        {u"QtWidgets/qpushbutton.h", true},
        {u"qwidget.h", true},
        {u"qlabel.h", true},
        {u"qtwidgetsglobal.h", true},
        {u"QLABEL", true},
        {u"QtWidgets/./QLabel", true},
        {u"private/qwidget_p.h", true},
        {u"QtWidgets/private/qwidget_p.h", true},
        {u"qaction.h", false},
        {u"QAction", false},
        {u"QtGui/QAction", false},
        {u"QString", false},
        {u"qobject.h", false},
        {u"private/qobject_p.h", false},
        {u"QCoro/QCoroTask", false},
        {u"vector", false},
    };
    for (const auto &[written, widgets] : cases) {
        const QString name = QString::fromUtf16(written);
        EXPECT_EQ(qtHeaders().isWidgets(name), widgets) << name.toStdString();
    }
}

// Where the list of the engine's headers and the guards in the tree disagree: a listed header
// that is gone or carries no guard, a guarded one missing from the list.
QStringList engineListProblems(const SourceTree &tree)
{
    const QStringList guarded = guardedHeaders(tree);
    QStringList problems;
    for (const QString &header : engineHeaders()) {
        if (!tree.count(header))
            problems << header + u" is listed as the engine's but is no file of app/"_s;
        else if (!guarded.contains(header))
            problems << header + u" is the engine's but carries no guard"_s;
    }
    for (const QString &header : guarded) {
        if (!engineHeaders().contains(header))
            problems << header + u" carries the engine's guard but is not listed in engineHeaders()"_s;
    }
    return problems;
}

// The engine's headers are the ones that carry its guard, and the list names each of them: the
// guard is what the compiler stops on, the list is what the checks walk, and neither stands alone.
TEST(Layers, TheEngineIsWhatCarriesTheGuard)
{
    const SourceTree &tree = applicationSources();
    ASSERT_GT(tree.size(), 100u) << "the sources were not found under ZANTO_SOURCE_DIR/app";
    const QStringList engine = guardedHeaders(tree);
    EXPECT_TRUE(engine.contains(u"data/local/zanto_database.h"_s)) << engine.join(u", "_s).toStdString();
    EXPECT_TRUE(engine.contains(u"data/local/connection.h"_s)) << engine.join(u", "_s).toStdString();
    const QStringList problems = engineListProblems(tree);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    SourceTree planted{{u"data/local/new_engine_part.h"_s, u"#pragma once\n\n#ifdef ZANTO_SCREEN_LAYER\n#error \"no\"\n#endif\n"_s},
                       {u"data/local/rows.h"_s, u"#pragma once\n// ZANTO_SCREEN_LAYER is mentioned, not guarded\n"_s}};
    EXPECT_EQ(guardedHeaders(planted).join(u", "_s).toStdString(), "data/local/new_engine_part.h");

    // Each of the engine's headers losing its guard, and a new header taking one unlisted.
    static const QRegularExpression guard(uR"re(#\s*ifdef\s+ZANTO_SCREEN_LAYER\s*\n\s*#\s*error[^\n]*\n\s*#\s*endif)re"_s);
    for (const QString &header : engineHeaders()) {
        SCOPED_TRACE(header.toStdString());
        ASSERT_TRUE(tree.count(header));
        SourceTree unguarded = tree;
        ASSERT_TRUE(unguarded[header].contains(guard)) << "the guard is written in another way";
        unguarded[header].remove(guard);
        const QStringList found = engineListProblems(unguarded);
        EXPECT_TRUE(found.contains(header + u" is the engine's but carries no guard"_s)) << found.join(u'\n').toStdString();
    }
    SourceTree joined = tree;
    joined[u"data/local/planted_engine_part.h"_s] =
        u"#pragma once\n#ifdef ZANTO_SCREEN_LAYER\n#error \"planted_engine_part.h\"\n#endif\n"_s;
    const QStringList found = engineListProblems(joined);
    EXPECT_TRUE(found.contains(u"data/local/planted_engine_part.h carries the engine's guard but is not listed in engineHeaders()"_s))
        << found.join(u'\n').toStdString();
}

TEST(Layers, NoScreenReachesTheDatabaseEngine)
{
    ASSERT_GT(applicationSources().size(), 100u);
    const QStringList problems = engineProblems(applicationSources());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// An include is checked where the compiler finds it: "printing/x.h" written in app/ui is the
// screens' printing folder when it holds that file, the printing layer otherwise.
TEST(Layers, IncludesResolveAsTheCompilerFindsThem)
{
    const SourceTree tree{
        {u"providers.h"_s, {}},
        {u"printing/receipt.h"_s, {}},
        {u"ui/printing/receipt.h"_s, {}},
        {u"core/money.h"_s, {}},
        {u"ui/routes.cpp"_s, u"#include \"printing/receipt.h\"\n"_s},
        {u"ui/orders/list.cpp"_s, u"#include \"printing/receipt.h\"\n#  include \"../printing/receipt.h\"\n"_s},
        {u"core/money.cpp"_s,
         u"#include \"money.h\"\n#include \"providers.h\"\n#include <providers.h>\n#include <QString>\n"
         u"#include \"money.moc\"\n#include \"core/gone.h\"\n"_s},
    };
    struct Case
    {
        QString from;
        std::vector<QString> targets;
    };
    const Case cases[] = {
        {u"ui/routes.cpp"_s, {u"ui/printing/receipt.h"_s}},
        {u"ui/orders/list.cpp"_s, {u"printing/receipt.h"_s, u"ui/printing/receipt.h"_s}},
        {u"core/money.cpp"_s, {u"core/money.h"_s, u"providers.h"_s, u"providers.h"_s, {}, {}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from.toStdString());
        std::vector<QString> targets;
        for (const ResolvedInclude &include : includesOf(tree, c.from))
            targets.push_back(include.target);
        EXPECT_EQ(targets, c.targets);
    }
    EXPECT_EQ(unresolvedIncludes(tree),
              QStringList{u"core/money.cpp includes core/gone.h, which is no file of app/"_s});
}

// Each guard fails on the real tree with one fault planted in it.
TEST(Layers, EachGuardCatchesAPlantedFault)
{
    enum class Guard { Layers, Widgets, Engine };
    struct Planted
    {
        const char *fault;
        Guard guard;
        // Lines added to the end of existing or new files.
        std::vector<std::pair<QString, QString>> additions;
        // What the report names.
        QString named;
    };
    const Planted cases[] = {
        {"the container in the core", Guard::Layers, {{u"core/money.cpp"_s, u"#include \"providers.h\""_s}},
         u"core/money.cpp (core) includes providers.h (container)"_s},
        {"the container in angle brackets", Guard::Layers, {{u"core/money.cpp"_s, u"#include <providers.h>"_s}},
         u"core/money.cpp (core) includes providers.h (container)"_s},
        {"the program's entry in the core", Guard::Layers,
         {{u"core/native_host_channel.cpp"_s, u"#include \"app_entry.h\""_s}},
         u"core/native_host_channel.cpp (core) includes app_entry.h (entry)"_s},
        {"a layer above through a relative path", Guard::Layers,
         {{u"core/money.cpp"_s, u"#include \"../printing/print_service.h\""_s}},
         u"core/money.cpp (core) includes ../printing/print_service.h (printing)"_s},
        {"a screen's header in the till's work", Guard::Layers,
         {{u"till/after_sale.cpp"_s, u"#include \"ui/kit/page.h\""_s}},
         u"till/after_sale.cpp (till) includes ui/kit/page.h (ui)"_s},
        {"the kit in the container", Guard::Layers, {{u"providers.cpp"_s, u"#include \"ui/kit/app_bar.h\""_s}},
         u"providers.cpp (container) includes ui/kit/app_bar.h (ui)"_s},
        {"the entry in a screen", Guard::Layers,
         {{u"ui/sales/sales_screen.cpp"_s, u"#include \"application_main.h\""_s}},
         u"ui/sales/sales_screen.cpp (ui) includes application_main.h (entry)"_s},
        {"an include of no file", Guard::Layers, {{u"core/money.cpp"_s, u"#include \"core/gone.h\""_s}},
         u"core/money.cpp includes core/gone.h, which is no file of app/"_s},
        {"a file of no layer", Guard::Layers, {{u"tools/helper.h"_s, u"#pragma once"_s}},
         u"tools/helper.h belongs to no layer"_s},
        {"a widget in the till's work", Guard::Widgets, {{u"till/cart_controller.h"_s, u"#include <QWidget>"_s}},
         u"till/cart_controller.h includes QWidget"_s},
        {"a widget in the container", Guard::Widgets, {{u"providers.h"_s, u"#include <QtWidgets/QLabel>"_s}},
         u"providers.h includes QtWidgets/QLabel"_s},
        {"all widgets in the session", Guard::Widgets, {{u"session/startup_log.cpp"_s, u"#include <QtWidgets>"_s}},
         u"session/startup_log.cpp includes QtWidgets"_s},
        {"a widget's lower-case header in the core", Guard::Widgets, {{u"core/money.cpp"_s, u"#include <qwidget.h>"_s}},
         u"core/money.cpp includes qwidget.h"_s},
        {"a widget's header quoted in the printing", Guard::Widgets,
         {{u"printing/print_service.cpp"_s, u"#include \"qlabel.h\""_s}},
         u"printing/print_service.cpp includes qlabel.h"_s},
        {"a widget through its module's lower-case header", Guard::Widgets,
         {{u"update/update_service.cpp"_s, u"#include <QtWidgets/qpushbutton.h>"_s}},
         u"update/update_service.cpp includes QtWidgets/qpushbutton.h"_s},
        {"the engine through two screen headers", Guard::Engine,
         {{u"ui/orders/orders_screen_data.h"_s, u"#include \"planted_rows.h\""_s},
          {u"ui/orders/planted_rows.h"_s, u"#include \"data/local/database_connection.h\""_s}},
         u"ui/orders/orders_screen.cpp -> ui/orders/orders_screen_data.h -> ui/orders/planted_rows.h"
         u" -> data/local/database_connection.h"_s},
        {"the engine through a header of the till", Guard::Engine,
         {{u"till/cart_state.h"_s, u"#include \"data/local/connection.h\""_s}},
         u"-> till/cart_state.h -> data/local/connection.h"_s},
        {"the engine through a header of the data layer", Guard::Engine,
         {{u"data/local/orders_repository.h"_s, u"#include \"data/local/tables.h\""_s}},
         u"-> data/local/orders_repository.h -> data/local/tables.h"_s},
        {"a job run by a screen", Guard::Engine,
         {{u"ui/sales/sales_screen.cpp"_s, u"void planted(ServiceContainer &s) { s.database().run(job); }"_s}},
         u"ui/sales/sales_screen.cpp runs database().run"_s},
    };
    for (const Planted &c : cases) {
        SCOPED_TRACE(c.fault);
        SourceTree tree = applicationSources();
        for (const auto &[path, line] : c.additions) {
            const bool existing = tree.count(path) > 0;
            if (!path.startsWith(u"tools/"_s) && !path.endsWith(u"planted_rows.h"_s))
                ASSERT_TRUE(existing) << path.toStdString() << " moved: plant the fault elsewhere";
            tree[path] += u'\n' + line + u'\n';
        }
        QStringList problems;
        switch (c.guard) {
        case Guard::Layers:
            problems = layerProblems(tree);
            break;
        case Guard::Widgets:
            problems = widgetProblems(tree);
            break;
        case Guard::Engine:
            problems = engineProblems(tree);
            break;
        }
        EXPECT_FALSE(problems.filter(c.named).isEmpty())
            << "expected " << c.named.toStdString() << " in:\n" << problems.join(u'\n').toStdString();
    }
}
