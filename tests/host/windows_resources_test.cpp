/*
 * Checks the Windows resources of the host program. One test has windres compile the resource
 * script to an object file and then back to script text, which is searched for the expected
 * entries. The other two read the manifest and the icon from the resource folder and need no MinGW
 * tools. A failed compile or read reaches the tests as an empty optional or an empty array, which
 * they check before looking at the content.
 */
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace Qt::StringLiterals;

namespace {

const QString kScript = QStringLiteral(ZANTO_HOST_RESOURCE_SCRIPT);

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the MinGW resource compiler on the script; its standard output, or none when it failed.
std::optional<QByteArray> windres(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // -E stops after preprocessing, -xc reads the script as C whatever its suffix, and RC_INVOKED
    // is the macro Windows headers test to hide declarations a resource compiler cannot parse.
    QStringList all = {u"--preprocessor="_s + QStringLiteral(ZANTO_RC_PREPROCESSOR), u"--preprocessor-arg=-E"_s,
                       u"--preprocessor-arg=-xc"_s, u"--preprocessor-arg=-DRC_INVOKED"_s, u"-i"_s, kScript};
    all += arguments;
    process.start(program, all);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // ASSERT macros need a void function, so the failure is recorded here and the empty
        // optional lets the caller stop.
        ADD_FAILURE() << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

} // namespace

TEST(WindowsResources, TheScriptCompilesWithTheIconGroupTheManifestAndTheVersionText)
{
    const QString program = QStandardPaths::findExecutable(u"x86_64-w64-mingw32-windres"_s);
    if (program.isEmpty())
        GTEST_SKIP() << "x86_64-w64-mingw32-windres is not installed (binutils-mingw-w64-x86-64)";

    QTemporaryDir out;
    // The result goes to the file, so the returned bytes may be empty; a set optional is what
    // counts as success.
    ASSERT_TRUE(windres(program, {u"-O"_s, u"coff"_s, u"-o"_s, out.filePath(u"resources.o"_s)}));
    EXPECT_GT(QFile(out.filePath(u"resources.o"_s)).size(), 0);

    // The compiled resources, written back as a script.
    const std::optional<QByteArray> listed = windres(program, {u"-O"_s, u"rc"_s});
    ASSERT_TRUE(listed);
    const QByteArray &text = *listed;
    EXPECT_TRUE(text.contains("101 14 /* RT_GROUP_ICON */"));
    EXPECT_TRUE(text.contains("1 24 /* RT_MANIFEST */"));
    EXPECT_TRUE(text.contains("1 VERSIONINFO"));
    const QByteArray version = ZANTO_VERSION_TEXT;
    // The closing quote makes the match cover the whole version: 0.5.5 would not pass for 0.5.50.
    EXPECT_TRUE(text.contains(QByteArray("VALUE \"ProductVersion\", \"" + version + '"')));
    EXPECT_TRUE(text.contains(QByteArray("VALUE \"FileVersion\", \"" + version + '"')));
    // 0.5.50+167 gives the numbers 0, 5, 50, 167.
    QByteArray numbers = version;
    numbers.replace('.', ", ").replace('+', ", ");
    EXPECT_TRUE(text.contains(QByteArray(" FILEVERSION " + numbers))) << numbers.toStdString();
    EXPECT_TRUE(text.contains(QByteArray(" PRODUCTVERSION " + numbers)));
}

TEST(WindowsResources, TheManifestRunsAsInvokerPerMonitorV2OnWindows7To10)
{
    const QByteArray manifest = readFile(QStringLiteral(ZANTO_HOST_RESOURCES_DIR "/tillo_zanto.manifest"));
    ASSERT_FALSE(manifest.isEmpty());
    EXPECT_TRUE(manifest.contains(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"));
    EXPECT_TRUE(manifest.contains(">PerMonitorV2</dpiAwareness>"));
    for (const char *windows : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",   // 7
                                "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",   // 8
                                "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",   // 8.1
                                "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})  // 10
        EXPECT_TRUE(manifest.contains(QByteArray(QByteArray("<supportedOS Id=\"") + windows + "\"/>"))) << windows;
}

TEST(WindowsResources, TheIconHoldsEverySizeTheShellAsksFor)
{
    const QByteArray icon = readFile(QStringLiteral(ZANTO_HOST_RESOURCES_DIR "/tillo_zanto.ico"));
    ASSERT_GE(icon.size(), 6);
    // Icon files store 16-bit values low byte first: bytes 05 00 give 5.
    const auto word = [&](qsizetype at) { return quint8(icon[at]) | (quint8(icon[at + 1]) << 8); };
    EXPECT_EQ(word(0), 0);
    EXPECT_EQ(word(2), 1) << "an icon, not a cursor";
    const int count = word(4);
    // A header of 6 bytes, then 16 per image: five images need at least 86 bytes, which keeps the
    // indexed reads below in range.
    ASSERT_GE(icon.size(), 6 + 16 * count);
    std::set<int> sizes;
    for (int i = 0; i < count; ++i) {
        // The first byte of an entry is the width; one byte cannot hold 256, so 0 stands for it.
        const int side = quint8(icon[6 + 16 * i]);
        sizes.insert(side == 0 ? 256 : side);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 256}));
}
