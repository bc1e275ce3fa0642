// The demo back office as a program: a restaurant to try the terminal with, on 127.0.0.1 only.
#include "demo/demo_back_office.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

// Exits with 2 for a bad port argument, 1 when the back office cannot start, and otherwise with
// the event loop's result.
int main(int argc, char **argv)
{
    // It draws its pictures and the receipt logo, and shows no window: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin, so the variable above has to be set before this
    // line.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(u"zanto_demo_back_office"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Demo back office for Tillo ZANTO, listening on 127.0.0.1."_s);
    parser.addHelpOption();
    parser.addPositionalArgument(u"port"_s, u"Port of the back office (default 8700; 0: any free port)."_s);
    const QCommandLineOption folderOption(u"folder"_s,
                                          u"Where demo.txt, printed.txt with its pictures and books.json go."_s,
                                          u"dir"_s, QDir::current().filePath(u"demo"_s));
    const QCommandLineOption printerOption(
        u"printer-port"_s, u"First of the three capture printers' ports (default: port + 1; 0: any free ports)."_s,
        u"port"_s);
    const QCommandLineOption autoPairOption(u"auto-pair"_s, u"Approve every pairing attempt at once."_s);
    const QCommandLineOption releaseOption(
        u"release-version"_s,
        u"Version of the release on the update route (default: the terminal's own, so none is offered)."_s,
        u"version"_s);
    parser.addOptions({folderOption, printerOption, autoPairOption, releaseOption});
    // Handles --help and unknown options itself by ending the program, so the code below sees only
    // options that parsed.
    parser.process(app);

    QTextStream err(stderr);
    const auto number = [&err](const QString &text, const char *what) -> std::optional<quint16> {
        bool ok = false;
        // Read as a wider type and then checked, so 70000 is reported as invalid instead of
        // wrapping to 4464. Negative or empty text fails the conversion.
        const uint value = text.toUInt(&ok);
        if (!ok || value > 65535) {
            err << "Invalid " << what << ": " << text << "\n";
            return std::nullopt;
        }
        return quint16(value);
    };

    DemoBackOffice::Options options;
    const QStringList positional = parser.positionalArguments();
    // The default goes through the same check as a port from the command line.
    const auto port = number(positional.isEmpty() ? u"8700"_s : positional.first(), "port");
    if (!port)
        return 2;
    options.port = *port;
    if (parser.isSet(printerOption)) {
        const auto printerPort = number(parser.value(printerOption), "printer port");
        if (!printerPort)
            return 2;
        // The last usable start is 65533, which gives the printers 65533, 65534 and 65535.
        if (*printerPort > 65533) {
            err << "Invalid printer port: " << *printerPort << " (the three printers take consecutive ports)\n";
            return 2;
        }
        options.printerPort = *printerPort;
    } else {
        // Port 8700 puts the printers on 8701 to 8703. Above 65532 three ports no longer fit after
        // it, and with port 0 the real port is not known yet, so both cases use 0 and take any
        // free ports.
        options.printerPort = options.port == 0 || options.port > 65532 ? 0 : quint16(options.port + 1);
    }
    options.folder = QDir(parser.value(folderOption)).absolutePath();
    options.autoPair = parser.isSet(autoPairOption);
    options.releaseVersion = parser.value(releaseOption);

    DemoBackOffice demo(options);
    if (!demo.start()) {
        err << "Demo back office: " << demo.errorText() << "\n";
        return 1;
    }
    // Flushed before exec(), which does not return until the program ends.
    QTextStream(stdout) << demo.summary() << Qt::flush;
    return app.exec();
}
