// ctest-label: windows
// ctest-compile-check: yes
// ctest-cost: 120
// The code only a Windows build compiles (the Win32 side of the host, the registry, the spooler, the
// touch keyboard, start with Windows...) compiled here for Windows, with clang's MinGW target over
// the MinGW headers, each file with the definitions, include folders and precompiled headers of the
// target that builds it. It checks syntax and types only: Qt's headers here are the Linux build's,
// and nothing is linked or run.

#include "support/build_description.h"
#include "support/process_jobs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Sources by path from the checkout's root ("app/core/proxy_registry.cpp"), with their text.
using Sources = std::map<QString, QString>;

// A conditional of the preprocessor that tests for Windows.
const QRegularExpression kGuard(uR"(^[ \t]*#[ \t]*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|WIN32|WIN64|Q_OS_WIN\w*)\b)"_s,
                                QRegularExpression::MultilineOption);
// A file named for what exists only on Windows.
const QRegularExpression kWindowsName(u"windows|win32|winspool|registry"_s, QRegularExpression::CaseInsensitiveOption);
const QRegularExpression kQuotedInclude(uR"re(^[ \t]*#[ \t]*include[ \t]*"([^"]+)")re"_s, QRegularExpression::MultilineOption);

Sources readSources(const QString &root)
{
    Sources sources;
    for (const QString &folder : {u"app"_s, u"host"_s}) {
        QDirIterator it(QDir(root).filePath(folder), {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                sources[QDir(root).relativeFilePath(file.fileName())] = QString::fromUtf8(file.readAll());
        }
    }
    return sources;
}

// The file of the tree a quoted include reaches, as the build looks: beside the including file,
// then from app/ and host/, the include roots; empty when it reaches none.
QString resolveInclude(const Sources &sources, const QString &from, const QString &written)
{
    const QStringList candidates{QDir::cleanPath(QFileInfo(from).path() + u'/' + written), u"app/"_s + written,
                                 u"host/"_s + written};
    for (const QString &candidate : candidates) {
        if (sources.count(candidate))
            return candidate;
    }
    return {};
}

// What is compiled for Windows: every source that tests for Windows, is named for it, or includes
// a header of ours that tests for it; and, on its own, such a header or a file named for Windows
// that none of those sources includes.
QStringList windowsUnits(const Sources &sources)
{
    QSet<QString> guarded;
    QSet<QString> touched;
    for (const auto &[path, text] : sources) {
        if (text.contains(kGuard))
            guarded.insert(path);
        if (text.contains(kGuard) || QFileInfo(path).fileName().contains(kWindowsName))
            touched.insert(path);
    }
    QStringList units;
    QSet<QString> reached;
    for (const auto &[path, text] : sources) {
        if (!path.endsWith(u".cpp"_s))
            continue;
        QSet<QString> includes;
        for (auto it = kQuotedInclude.globalMatch(text); it.hasNext();)
            includes.insert(resolveInclude(sources, path, it.next().captured(1)));
        const bool includesGuarded = std::any_of(includes.cbegin(), includes.cend(),
                                                 [&guarded](const QString &header) { return guarded.contains(header); });
        if (touched.contains(path) || includesGuarded) {
            units.append(path);
            reached.unite(includes);
        }
    }
    for (const QString &path : touched) {
        if (path.endsWith(u".h"_s) && !reached.contains(path))
            units.append(path);
    }
    units.sort();
    return units;
}

// How each target of the program compiles its files (windows_compile.txt).
const BuildDescription &buildDescription()
{
    static const BuildDescription description = readBuildDescription(QStringLiteral(ZANTO_WINDOWS_BUILD_DESCRIPTION));
    return description;
}

// Clang aimed at 64-bit Windows, over the MinGW headers, or why it cannot be here.
class WindowsCompiler
{
public:
    static const WindowsCompiler &instance()
    {
        static const WindowsCompiler compiler;
        return compiler;
    }

    [[nodiscard]] const QString &problem() const { return _problem; }

    // The arguments that check one file as the target builds it; headers are checked as sources.
    [[nodiscard]] QStringList arguments(const BuildTarget &target, const QString &file) const
    {
        QStringList arguments = targetArguments(target) << u"-fsyntax-only"_s;
        if (_precompiled.contains(target.name))
            arguments << u"-include-pch"_s << _precompiled.value(target.name);
        return arguments << u"-x"_s << u"c++"_s << file;
    }

    [[nodiscard]] QString program() const { return QStringLiteral(ZANTO_WINDOWS_CXX); }

private:
    WindowsCompiler()
    {
        // The C++ library's headers are GCC's for MinGW: clang 16 does not find them by itself
        // under a version folder named "12-posix", so their folders are asked of GCC's driver.
        const QString gcc = QStandardPaths::findExecutable(u"x86_64-w64-mingw32-g++-posix"_s);
        if (gcc.isEmpty()) {
            _problem = u"x86_64-w64-mingw32-g++-posix is not installed: install g++-mingw-w64-x86-64-posix and "
                       "mingw-w64-x86-64-dev (scripts/install_deps.sh does)"_s;
            return;
        }
        QProcess driver;
        driver.start(gcc, {u"-E"_s, u"-x"_s, u"c++"_s, u"-v"_s, u"-"_s});
        driver.closeWriteChannel();
        driver.waitForFinished(120000);
        const QStringList lines = QString::fromLocal8Bit(driver.readAllStandardError()).split(u'\n');
        QStringList libraryFolders;
        bool inList = false;
        for (const QString &line : lines) {
            if (line.startsWith(u"#include <...>"_s))
                inList = true;
            else if (line.startsWith(u"End of search list"_s))
                inList = false;
            else if (inList && line.contains(u"/c++"_s))
                libraryFolders << QDir::cleanPath(line.trimmed());
        }
        if (libraryFolders.isEmpty()) {
            _problem = u"x86_64-w64-mingw32-g++-posix names no C++ library headers:\n"_s + lines.join(u'\n');
            return;
        }
        _common = {u"--target=x86_64-w64-mingw32"_s, u"-std=c++20"_s, u"-nostdinc++"_s,
                   u"-Wno-pragma-once-outside-header"_s};
        for (const QString &folder : libraryFolders)
            _common << u"-isystem"_s << folder;
        // What Qt's CMake package defines for every target built against Qt for Windows with MinGW.
        _common << u"-DWIN32"_s << u"-D_ENABLE_EXTENDED_ALIGNED_STORAGE"_s << u"-DWIN64"_s << u"-D_WIN64"_s
                << u"-DMINGW_HAS_SECURE_API=1"_s << u"-DUNICODE"_s << u"-D_UNICODE"_s;
        if (!_folder.isValid() || !makeThirdPartyFolder())
            return;
        _common << u"-isystem"_s << _folder.filePath(u"third_party"_s);
        if (checkWindowsHeaders())
            precompileHeaders();
    }

    [[nodiscard]] QStringList targetArguments(const BuildTarget &target) const
    {
        // Ours are warned about as in the build; the libraries' are not.
        return _common + _description.compileArguments(target, {QStringLiteral(ZANTO_SOURCE_ROOT),
                                                                QStringLiteral(ZANTO_BINARY_ROOT)});
    }

    // Debian keeps the headers of the libraries the Windows build links (JSON, SQLite, OpenSSL,
    // qrencode, QtKeychain) in /usr/include among the C library's own, which a Windows file must
    // not reach: a folder of their own, of links to exactly them, stands in for it.
    bool makeThirdPartyFolder()
    {
        const QDir root(_folder.filePath(u"third_party"_s));
        for (const auto &[folder, name] : _description.thirdParty) {
            const QFileInfo source(QDir(folder).filePath(name));
            bool made = false;
            if (source.isDir()) {
                made = root.mkpath(name);
                for (const QFileInfo &entry : QDir(source.filePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
                    made = made && QFile::link(entry.filePath(), root.filePath(name + u'/' + entry.fileName()));
            } else {
                made = root.mkpath(u"."_s) && QFile::link(source.filePath(), root.filePath(name));
            }
            if (!made) {
                _problem = u"cannot gather the headers of "_s + source.filePath();
                return false;
            }
        }
        return true;
    }

    bool checkWindowsHeaders()
    {
        QFile probe(_folder.filePath(u"probe.cpp"_s));
        if (!probe.open(QIODevice::WriteOnly) || probe.write("#include <windows.h>\n#include <string>\n") < 0) {
            _problem = u"cannot write "_s + probe.fileName();
            return false;
        }
        probe.close();
        std::vector<ProcessJob> jobs{{u"probe"_s, _common + QStringList{u"-fsyntax-only"_s, probe.fileName()}, -1, {}}};
        runProcessJobs(program(), jobs);
        if (jobs[0].exitCode != 0)
            _problem = u"the Windows headers cannot be compiled (install mingw-w64-x86-64-dev and "
                       "g++-mingw-w64-x86-64-posix; scripts/install_deps.sh does):\n"_s
                       + QString::fromLocal8Bit(jobs[0].output);
        return jobs[0].exitCode == 0;
    }

    // Each target's precompiled headers, compiled for Windows once and read first by each of its
    // files, as the build does (its own precompiled files are for Linux).
    void precompileHeaders()
    {
        std::vector<ProcessJob> jobs;
        for (const BuildTarget &target : _description.targets) {
            if (target.precompiledHeaders.isEmpty())
                continue;
            QString text;
            for (const QString &header : target.precompiledHeaders)
                text += u"#include "_s + (header.startsWith(u'<') ? header : u'"' + header + u'"') + u'\n';
            QFile file(_folder.filePath(target.name + u"_prelude.h"_s));
            if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
                _problem = u"cannot write "_s + file.fileName();
                return;
            }
            const QString precompiled = file.fileName() + u".pch"_s;
            jobs.push_back({target.name,
                            targetArguments(target) << u"-x"_s << u"c++-header"_s << file.fileName() << u"-o"_s
                                                    << precompiled,
                            -1,
                            {}});
            _precompiled.insert(target.name, precompiled);
        }
        runProcessJobs(program(), jobs);
        for (const ProcessJob &job : jobs) {
            if (job.exitCode != 0)
                _problem += u"the precompiled headers of "_s + job.label + u" do not compile for Windows:\n"_s
                            + QString::fromLocal8Bit(job.output);
        }
    }

    const BuildDescription &_description = buildDescription();
    QTemporaryDir _folder;
    QStringList _common;
    QHash<QString, QString> _precompiled;
    QString _problem;
};

// The library every other one builds on, whose settings the planted files are checked with.
const BuildTarget *coreTarget()
{
    return buildDescription().target(u"zanto_core"_s);
}

} // namespace

TEST(WindowsCompile, FilesAreChosenByTheirWindowsGuardsNamesAndGuardedHeaders)
{
    const Sources planted{
        {u"app/core/plain.cpp"_s, u"int plain;\n"_s},
        {u"app/core/comment.cpp"_s, u"// Windows keeps this in the registry; Q_OS_WIN is not tested.\nint a;\n"_s},
        {u"app/core/guarded.cpp"_s, u"#ifdef Q_OS_WIN\nint w;\n#endif\n"_s},
        {u"app/core/elif.cpp"_s, u"#if defined(__APPLE__)\n#elif defined(_WIN32)\n#endif\n"_s},
        {u"app/core/not_guarded.cpp"_s, u"#ifdef Q_OS_LINUX\n#endif\n"_s},
        {u"app/printing/winspool_queue.cpp"_s, u"int q;\n"_s},
        {u"app/core/registry_reader.cpp"_s, u"int r;\n"_s},
        {u"app/core/windows_api.h"_s, u"#pragma once\n"_s},
        {u"app/core/windows_api.cpp"_s, u"#include \"windows_api.h\"\n"_s},
        {u"app/core/api_user.cpp"_s, u"#include \"core/windows_api.h\"\n"_s},
        {u"app/entry.h"_s, u"#pragma once\n#if defined(_WIN32)\n#define EXPORTED\n#endif\n"_s},
        {u"app/main.cpp"_s, u"#include \"entry.h\"\n"_s},
        {u"host/window.cpp"_s, u"#include \"entry.h\"\n"_s},
        {u"host/lonely.h"_s, u"#pragma once\n#ifndef Q_OS_WIN\n#endif\n"_s},
        {u"host/windows_only.h"_s, u"#pragma once\n"_s},
    };
    EXPECT_EQ(windowsUnits(planted).join(u'\n').toStdString(),
              QStringList({u"app/core/elif.cpp"_s, u"app/core/guarded.cpp"_s, u"app/core/registry_reader.cpp"_s,
                           u"app/core/windows_api.cpp"_s, u"app/main.cpp"_s, u"app/printing/winspool_queue.cpp"_s,
                           u"host/lonely.h"_s, u"host/window.cpp"_s, u"host/windows_only.h"_s})
                  .join(u'\n')
                  .toStdString());
}

TEST(WindowsCompile, TheWindowsToolchainIsInstalled)
{
    EXPECT_TRUE(WindowsCompiler::instance().problem().isEmpty()) << WindowsCompiler::instance().problem().toStdString();
}

// The check compiles what the Linux build leaves out, and nothing of the Linux system reaches it.
TEST(WindowsCompile, AFaultInCodeForWindowsOnlyFailsTheCheck)
{
    const WindowsCompiler &compiler = WindowsCompiler::instance();
    ASSERT_TRUE(compiler.problem().isEmpty()) << compiler.problem().toStdString();
    const BuildTarget *core = coreTarget();
    ASSERT_NE(core, nullptr);
    struct Case
    {
        const char *name;
        const char *windowsCode;
        bool compiles;
    };
    const std::vector<Case> cases{
        {"sound", "#include <windows.h>\nQString f() { wchar_t p[MAX_PATH]; GetWindowsDirectoryW(p, MAX_PATH);"
                  " return QString::fromWCharArray(p); }\n",
         true},
        {"wrong_arguments", "#include <windows.h>\nQString f() { wchar_t p[MAX_PATH]; GetWindowsDirectoryW(p);"
                            " return QString::fromWCharArray(p); }\n",
         false},
        {"call_without_its_header", "unsigned long long f() { return GetTickCount64(); }\n", false},
        {"linux_header", "#include <dlfcn.h>\n", false},
        {"narrow_for_wide", "#include <windows.h>\nvoid f() { FindWindowW(\"IPTIP_Main_Window\", nullptr); }\n", false},
    };
    QTemporaryDir folder;
    std::vector<ProcessJob> jobs;
    for (const Case &c : cases) {
        QFile file(folder.filePath(QString::fromLatin1(c.name) + u".cpp"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#include <QString>\n#ifdef Q_OS_WIN\n") + c.windowsCode + "#endif\n");
        file.close();
        jobs.push_back({QString::fromLatin1(c.name), compiler.arguments(*core, file.fileName()), -1, {}});
    }
    runProcessJobs(compiler.program(), jobs);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(jobs[i].exitCode == 0, cases[i].compiles) << cases[i].name << ":\n" << jobs[i].output.toStdString();
}

TEST(WindowsCompile, EveryFileForWindowsCompilesForWindows)
{
    const WindowsCompiler &compiler = WindowsCompiler::instance();
    ASSERT_TRUE(compiler.problem().isEmpty()) << compiler.problem().toStdString();
    const QString root = qEnvironmentVariable("ZANTO_SOURCE_DIR");
    const QStringList units = windowsUnits(readSources(root));
    ASSERT_FALSE(units.isEmpty());
    std::vector<ProcessJob> jobs;
    for (const QString &unit : units) {
        const QString file = QDir(root).filePath(unit);
        const BuildTarget *target = buildDescription().targetOf(file);
        if (!target) {
            ADD_FAILURE() << unit.toStdString() << " is built by none of the program's targets";
            continue;
        }
        jobs.push_back({unit, compiler.arguments(*target, file), -1, {}});
    }
    runProcessJobs(compiler.program(), jobs);
    for (const ProcessJob &job : jobs)
        EXPECT_EQ(job.exitCode, 0) << job.label.toStdString() << ":\n" << job.output.toStdString();
    std::printf("compiled for Windows: %s\n", qPrintable(units.join(u' ')));
}
