/*
 * Tests autostart through a desktop entry file, using real files in temporary folders. Environment
 * variables or a constructor argument choose the config folder, setEnabled writes or removes the
 * entry, and isEnabled reads it back and compares its Exec program with this one. Some tests write
 * the entry by hand first to see how foreign or damaged content is judged.
 */
#include "core/xdg_autostart.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const QString kAutostartProgram = QStringLiteral("/opt/tillo zanto/tillo_zanto");

// Points HOME and XDG_CONFIG_HOME somewhere for one test and puts them back afterwards.
class ScopedEnv
{
public:
    // The name is kept as a pointer, so it must outlive the object, as the string literals used
    // here do. Whether the variable was set is stored apart from its value, because a variable set
    // to empty must be restored as such and not removed.
    ScopedEnv(const char *name, const QByteArray &value)
        : _name(name), _had(qEnvironmentVariableIsSet(name)), _previous(qgetenv(name))
    {
        // A null array means unset, which differs from an empty one: that would set the variable
        // to an empty text.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (_had)
            qputenv(_name, _previous);
        else
            qunsetenv(_name);
    }

private:
    const char *_name;
    bool _had;
    QByteArray _previous;
};

// A failed ASSERT here leaves only this helper; the calling test carries on with the failure
// recorded.
void writeEntry(const QString &path, const QString &text)
{
    // A fresh temporary folder has no autostart folder yet, and opening a file doesn't create its
    // parents.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}
} // namespace

TEST(XdgAutostart, RoundTripUnderXdgConfigHome)
{
    QTemporaryDir home;
    QTemporaryDir config;
    // HOME is redirected as well, so a wrong fallback lands in a temporary folder and not in the
    // user's own settings.
    ScopedEnv homeEnv("HOME", home.path().toUtf8());
    ScopedEnv xdgEnv("XDG_CONFIG_HOME", config.path().toUtf8());

    XdgAutostart startup(kAutostartProgram);
    EXPECT_EQ(startup.entryPath(), config.path() + QStringLiteral("/autostart/tillo-zanto.desktop"));
    EXPECT_FALSE(await(startup.isEnabled()));
    EXPECT_TRUE(await(startup.setEnabled(true)));
    EXPECT_TRUE(QFile::exists(startup.entryPath()));
    EXPECT_TRUE(await(startup.isEnabled()));
    EXPECT_TRUE(await(startup.setEnabled(false)));
    EXPECT_FALSE(QFile::exists(startup.entryPath()));
    EXPECT_FALSE(await(startup.isEnabled()));
    // Disabling when no entry exists is a success, since the wanted state is already reached.
    EXPECT_TRUE(await(startup.setEnabled(false)));
}

TEST(XdgAutostart, FallsBackToHomeConfigWhenXdgConfigHomeIsUnsetOrRelative)
{
    QTemporaryDir home;
    ScopedEnv homeEnv("HOME", home.path().toUtf8());
    // The null array unsets the variable, the other gives it a relative path. The XDG rules have
    // relative paths ignored, so both must end under HOME.
    for (const QByteArray &xdg : {QByteArray(), QByteArray("relative/config")}) {
        ScopedEnv xdgEnv("XDG_CONFIG_HOME", xdg);
        XdgAutostart startup(kAutostartProgram);
        EXPECT_EQ(startup.entryPath(), home.path() + QStringLiteral("/.config/autostart/tillo-zanto.desktop"));
        EXPECT_TRUE(await(startup.setEnabled(true)));
        EXPECT_TRUE(await(startup.isEnabled()));
        EXPECT_TRUE(await(startup.setEnabled(false)));
    }
}

TEST(XdgAutostart, ExecValueKeepsAwkwardPathsIntact)
{
    // The third path gathers the characters with a meaning inside a quoted Exec value: the double
    // quote, backtick, dollar and backslash, plus the percent sign that starts field codes. The
    // last one checks text outside ASCII.
    const QString paths[] = {
        QStringLiteral("/usr/bin/tillo_zanto"),
        QStringLiteral("/home/caisse/Tillo ZANTO/tillo_zanto"),
        QStringLiteral("/opt/a\"b/`c`/$HOME/100%/back\\slash/tillo_zanto"),
        QStringLiteral("/opt/caisse \u00e9t\u00e9/\u0627\u0644\u0635\u0646\u062f\u0648\u0642"),
    };
    for (const QString &path : paths) {
        QTemporaryDir config;
        XdgAutostart startup(path, config.path());
        // Checks the encoding alone; the enable and read below send the same path through a file
        // as well.
        EXPECT_EQ(XdgAutostart::programOfExec(XdgAutostart::execValue(path)), path) << path.toStdString();
        EXPECT_TRUE(await(startup.setEnabled(true)));
        EXPECT_TRUE(await(startup.isEnabled())) << path.toStdString();
        // No raw shell-active character survives outside the quotes.
        EXPECT_TRUE(XdgAutostart::execValue(path).startsWith(QLatin1Char('"')));
    }
    // A single percent sign would begin a field code, so 100% is written as 100%%.
    EXPECT_EQ(XdgAutostart::execValue(QStringLiteral("/a b/100%")), QStringLiteral("\"/a b/100%%\""));
}

TEST(XdgAutostart, ReadsEntriesWrittenByHand)
{
    // An entry counts when its main group runs this program, whatever arguments follow, and
    // neither Hidden nor the GNOME key turns it off. An Exec line in another group or with an open
    // quote doesn't count.
    const struct
    {
        const char *name;
        QString text;
        bool enabled;
    } cases[] = {
        {"unquoted", QStringLiteral("[Desktop Entry]\nType=Application\nExec=/opt/zanto/tillo_zanto --x\n"), true},
        {"another copy", QStringLiteral("[Desktop Entry]\nExec=\"/old/tillo_zanto\"\n"), false},
        {"hidden", QStringLiteral("[Desktop Entry]\nExec=/opt/zanto/tillo_zanto\nHidden=true\n"), false},
        {"switched off", QStringLiteral("[Desktop Entry]\nExec=/opt/zanto/tillo_zanto\nX-GNOME-Autostart-enabled=false\n"), false},
        {"other group", QStringLiteral("[Desktop Action x]\nExec=/opt/zanto/tillo_zanto\n"), false},
        {"unterminated quote", QStringLiteral("[Desktop Entry]\nExec=\"/opt/zanto/tillo_zanto\n"), false},
        {"empty", QString(), false},
    };
    for (const auto &c : cases) {
        QTemporaryDir config;
        XdgAutostart startup(QStringLiteral("/opt/zanto/tillo_zanto"), config.path());
        writeEntry(startup.entryPath(), c.text);
        EXPECT_EQ(await(startup.isEnabled()), c.enabled) << c.name;
    }
}

TEST(XdgAutostart, EnablingReplacesAnEntryOfAnotherCopy)
{
    QTemporaryDir config;
    XdgAutostart startup(kAutostartProgram, config.path());
    writeEntry(startup.entryPath(), QStringLiteral("[Desktop Entry]\nExec=/old/tillo_zanto\n"));
    EXPECT_FALSE(await(startup.isEnabled()));
    EXPECT_TRUE(await(startup.setEnabled(true)));
    EXPECT_TRUE(await(startup.isEnabled()));
}

TEST(XdgAutostart, UnwritableFolderGivesFalse)
{
    QTemporaryDir config;
    // A file where the autostart folder should be.
    QFile blocker(config.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostart startup(kAutostartProgram, config.path());
    EXPECT_FALSE(await(startup.setEnabled(true)));
    EXPECT_FALSE(await(startup.isEnabled()));
}
