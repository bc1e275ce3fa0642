#include "support/source_tree.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The areas of app/ui are its folders. A screen's folder holds the screen with its dialogs and
// controllers; screens open one another through the routes alone, so no screen folder includes
// another and each can be read, tested and moved alone. The shared folders and the root files of
// app/ui serve every screen and include none; the kit includes nothing of the other areas.
enum class Role { Kit, Shared, Screen };

const std::map<QString, Role> &areas()
{
    static const std::map<QString, Role> table{
        {u"kit"_s, Role::Kit},         {u"widgets"_s, Role::Shared},  {u"closing"_s, Role::Shared},
        {u"settlement"_s, Role::Shared}, {QString(), Role::Shared},   {u"journal"_s, Role::Screen},
        {u"orders"_s, Role::Screen},   {u"printing"_s, Role::Screen}, {u"sales"_s, Role::Screen},
        {u"settings"_s, Role::Screen}, {u"sign_in"_s, Role::Screen},  {u"tables"_s, Role::Screen},
        {u"update"_s, Role::Screen},
    };
    return table;
}

// The files that assemble the window out of the screens: the routes' table of screens and the root
// view with its update gate. They may include any area; no area includes them.
const QSet<QString> &assembly()
{
    static const QSet<QString> files{u"ui/routes.cpp"_s, u"ui/tillo_zanto_app.h"_s, u"ui/tillo_zanto_app.cpp"_s,
                                     u"ui/update_gate.h"_s, u"ui/update_gate.cpp"_s};
    return files;
}

// The area of a file of app/ui: its folder there, empty at the root of app/ui.
QString areaOf(const QString &path)
{
    const QStringList parts = path.split(u'/');
    return parts.size() > 2 ? parts[1] : QString();
}

QString named(const QString &area)
{
    return area.isEmpty() ? u"the root of app/ui"_s : u"ui/"_s + area;
}

QStringList areaProblems(const SourceTree &tree)
{
    QStringList problems;
    for (const auto &[path, text] : tree) {
        if (!path.startsWith(u"ui/"_s))
            continue;
        const QString area = areaOf(path);
        const auto role = areas().find(area);
        if (role == areas().end()) {
            problems << path + u" lies in "_s + named(area) + u", which is no known area of the screens"_s;
            continue;
        }
        if (assembly().contains(path))
            continue;
        for (const ResolvedInclude &include : includesOf(tree, path)) {
            if (!include.target.startsWith(u"ui/"_s))
                continue;
            const QString targetArea = areaOf(include.target);
            const auto targetRole = areas().find(targetArea);
            QString fault;
            if (assembly().contains(include.target))
                fault = u"the window's assembly"_s;
            else if (targetArea == area || targetRole == areas().end())
                continue;
            else if (role->second == Role::Kit)
                fault = u"an area beside the kit"_s;
            else if (targetRole->second == Role::Screen)
                fault = u"another screen's folder"_s;
            if (!fault.isEmpty())
                problems << path + u" includes "_s + include.written + u" of "_s + named(targetArea) + u" ("_s + fault
                                + u')';
        }
    }
    return problems;
}

} // namespace

// Screens open one another through the routes alone: a screen that includes another to build it
// closes a circle in the includes of app/ui again.
TEST(Routes, NoScreenFolderIncludesAnother)
{
    const SourceTree &tree = applicationSources();
    ASSERT_GT(tree.size(), 100u) << "the sources were not found under ZANTO_SOURCE_DIR/app";
    const QStringList problems = areaProblems(tree);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// The guard fails on the real tree with one fault planted in it, and lets what screens share pass.
TEST(Routes, TheGuardCatchesAPlantedFault)
{
    struct Planted
    {
        const char *fault;
        QString path;
        QString line;
        // What the report names; empty: the tree stays clean.
        QString named;
    };
    const Planted cases[] = {
        {"a screen built by another", u"ui/journal/session_journal_screen.cpp"_s,
         u"#include \"ui/orders/orders_screen.h\""_s,
         u"ui/journal/session_journal_screen.cpp includes ui/orders/orders_screen.h of ui/orders (another screen's folder)"_s},
        {"a part of another screen, by a relative path", u"ui/journal/session_journal_screen.cpp"_s,
         u"#include \"../orders/order_grouping.h\""_s,
         u"ui/journal/session_journal_screen.cpp includes ../orders/order_grouping.h of ui/orders (another screen's folder)"_s},
        {"a screen inside a shared folder", u"ui/closing/closing_flows.cpp"_s,
         u"#include \"ui/orders/orders_screen.h\""_s,
         u"ui/closing/closing_flows.cpp includes ui/orders/orders_screen.h of ui/orders (another screen's folder)"_s},
        {"a screen inside a root file", u"ui/sign_out.cpp"_s, u"#include \"ui/sign_in/login_screen.h\""_s,
         u"ui/sign_out.cpp includes ui/sign_in/login_screen.h of ui/sign_in (another screen's folder)"_s},
        {"the root view in a screen", u"ui/sales/sales_screen.cpp"_s, u"#include \"ui/update_gate.h\""_s,
         u"ui/sales/sales_screen.cpp includes ui/update_gate.h of the root of app/ui (the window's assembly)"_s},
        {"the keyboards in the kit", u"ui/kit/page.cpp"_s, u"#include \"ui/widgets/field_keyboard.h\""_s,
         u"ui/kit/page.cpp includes ui/widgets/field_keyboard.h of ui/widgets (an area beside the kit)"_s},
        {"a folder the routes do not know", u"ui/reports/report_screen.h"_s, u"#pragma once"_s,
         u"ui/reports/report_screen.h lies in ui/reports, which is no known area of the screens"_s},
        {"a shared dialog in a screen", u"ui/sales/sales_screen.cpp"_s, u"#include \"ui/closing/closing_flows.h\""_s,
         {}},
        {"the screens in the routes", u"ui/routes.cpp"_s, u"#include \"ui/sales/sales_checkout.h\""_s, {}},
    };
    for (const Planted &c : cases) {
        SCOPED_TRACE(c.fault);
        SourceTree tree = applicationSources();
        if (!c.path.startsWith(u"ui/reports/"_s))
            ASSERT_TRUE(tree.count(c.path)) << c.path.toStdString() << " moved: plant the fault elsewhere";
        tree[c.path] += u'\n' + c.line + u'\n';
        const QStringList problems = areaProblems(tree);
        if (c.named.isEmpty())
            EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        else
            EXPECT_EQ(problems.join(u'\n').toStdString(), c.named.toStdString());
    }
}
