// Rendering a 50-line receipt, against a floor in the same process: the same receipt's bytes written
// the plainest way (its fields read and appended in order, no wrapping, no checks), timed in
// alternation with the renderer and checked to give the same bytes. Beside it, an independent
// ESC/POS encoder run by node on the same receipt (bench/escpos_node; install it with
// bench/escpos_node/install.sh <build>), when it is installed.
#include "printing/escpos_printer.h"

#include "alternation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Stays 0 unless runNodeBaseline got a timing; the benchmark takes a value above 0 as the sign to
// add its node counters. Each failing path sets g_nodeReason instead, so an empty reason means the
// baseline answered.
double g_nodeNsPerReceipt = 0;
QString g_nodeReason;

// Builds the one payload both renderers are given. The accented texts make each side fold to
// ASCII, and the order's total is a fixed 1234.5, not the sum of the lines, since plainReceipt
// prints it as given.
Json receipt50()
{
    Json payload = Json::parse(R"({"type":"receipt","logo":null,"mode":null,"header":"Bienvenue","footer":"",
      "language":"fr","restaurant":{"name":"Dar Zitoun","description":"Cuisine marocaine traditionnelle",
      "address":"12 rue des Orangers, Fès","phone":"+212 5 35 00 00 00","currency":"MAD"}})");
    Json order = Json::parse(R"({"reference":"CMD-0042","table":"Terrasse 4","waiter":"Amine","mode":null,
      "is_delivery":false,"is_pickup":false,"created_at":"2025-03-14T19:05:00.000","total":1234.5,"paid":true,
      "payment_method":"cash","note":null,"copy_number":1})");
    Json items = Json::array();
    for (int i = 0; i < 50; ++i) {
        Json item = Json::object();
        item["name"] = "Plat numéro " + std::to_string(i) + " à la crème";
        item["quantity"] = i % 3 + 1;
        // From 12 for the first line to 49 * 7 + 12 = 355 for the last; the factor 1.0 stores a
        // JSON floating-point number.
        item["line_total"] = (i * 7 + 12) * 1.0;
        item["options"] = Json::array();
        items.push_back(item);
    }
    order["items"] = items;
    payload["order"] = order;
    payload["open_drawer"] = true;
    return payload;
}

// The plainest encoding of this receipt: what no renderer avoids (reading each field, folding its
// text to ASCII, padding each line, formatting each amount) and nothing else. It knows the
// receipt's shape: no logo, no delivery, no options, short texts.
QByteArray plainReceipt(const Json &payload)
{
    // Form D splits an accented letter into its base and a combining mark, and the mark is dropped
    // for being above 127: "Fès" gives "Fes". A character with no ASCII base disappears entirely.
    const auto ascii = [](const std::string &utf8) -> QByteArray {
        QByteArray out;
        for (const QChar c : QString::fromUtf8(utf8).normalized(QString::NormalizationForm_D))
            if (c.unicode() < 128)
                out += char(c.unicode());
        return out;
    };
    // Typed results: a string builder returned would point into the lambda's own locals.
    const auto money = [](double units) -> QByteArray {
        // Rounding to whole cents first keeps binary fractions out of the text: 1234.5 becomes
        // 123450, then "1234" and "50". Amounts are expected to be zero or more.
        const long long cents = std::llround(units * 100);
        QByteArray digits = QByteArray::number(cents / 100);
        // Works from the right, so an inserted space does not shift the positions still to visit:
        // "1234" starts at 1 and becomes "1 234", giving "1 234,50 MAD".
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, ' ');
        return digits + ',' + QByteArray::number(cents % 100).rightJustified(2, '0') + " MAD";
    };
    // The same width is passed to the node encoder. It must also match what the renderer lays out
    // for 576, or the bytes differ.
    const int columns = 48;
    // Sizes in bytes count as columns only because the texts are already ASCII. Left and right
    // together must fit in 48: "1x Plat numero 0 a la creme" (27) and "12,00 MAD" (9) leave 12
    // spaces.
    const auto line = [&](const QByteArray &left, const QByteArray &right) -> QByteArray {
        return left + QByteArray(columns - left.size() - right.size(), ' ') + right + '\n';
    };
    const QByteArray separator = QByteArray(columns, '-') + '\n';
    const Json &restaurant = payload["restaurant"];
    const Json &order = payload["order"];
    QByteArray out("\x1b@\x1b\x61\x01\x1d\x21\x11\x1b\x45\x01", 11);
    out += ascii(restaurant["name"].get<std::string>()) + '\n';
    // The explicit length matters here: these commands contain zero bytes, and a QByteArray built
    // from the bare literal would stop at the first one. The count must follow any edit of the
    // bytes.
    out += QByteArray("\x1d\x21\x00\x1b\x45\x00\x1b\x61\x01", 9) + ascii(restaurant["description"].get<std::string>())
        + '\n';
    out += QByteArray("\x1b\x61\x01", 3) + ascii(payload["header"].get<std::string>()) + '\n';
    out += QByteArray("\x1b\x61\x00", 3) + separator;
    out += line("Adresse", ascii(restaurant["address"].get<std::string>()));
    out += line("Telephone", ascii(restaurant["phone"].get<std::string>()));
    out += line("Reference", ascii(order["reference"].get<std::string>()));
    out += line("Table", ascii(order["table"].get<std::string>()));
    out += line("Serveur", ascii(order["waiter"].get<std::string>()));
    // The text carries milliseconds and no offset, so it is read as local time and printed with
    // the same hour: 14/03/2025 19:05.
    const QDateTime created =
        QDateTime::fromString(QString::fromStdString(order["created_at"].get<std::string>()), Qt::ISODateWithMs);
    out += line("Date", created.toString(u"dd/MM/yyyy HH:mm"_s).toLatin1());
    out += separator;
    for (const Json &item : order["items"])
        out += line(QByteArray::number(item["quantity"].get<int>()) + "x " + ascii(item["name"].get<std::string>()),
                    money(item["line_total"].get<double>()));
    out += separator;
    // The bold commands go around the finished line, not into its texts, because line() would
    // count their bytes as columns and pad too little.
    out += QByteArray("\x1b\x45\x01", 3) + line("TOTAL", money(order["total"].get<double>()))
        + QByteArray("\x1b\x45\x00", 3);
    out += "Payee (" + ascii(order["payment_method"].get<std::string>()) + ")\n";
    out += separator + QByteArray("\x1b\x61\x01", 3) + "Merci de votre visite\n";
    out += separator + QByteArray("\x1b\x61\x01", 3) + "Impression n." + QByteArray::number(order["copy_number"].get<int>())
        + '\n' + QByteArray("\x1b\x61\x00", 3);
    // Line feeds, the paper cut, then the drawer pulse. The pulse is written without a test
    // because receipt50 sets open_drawer.
    out += QByteArray("\n\n\n\x1d\x56\x42\x00\x1b\x70\x00\x19\xfa", 12);
    return out;
}

// The renderer against its floor, a receipt each in turn.
void compareWithFloor()
{
    const Json payload = receipt50();
    const EscPosPrinter printer(576);
    const QByteArray rendered = printer.render(payload);
    const QByteArray plain = plainReceipt(payload);
    // A difference only warns and the timing still runs, so the ratio means something only when no
    // warning was printed. If one output is a prefix of the other, the position reported is the
    // shorter one's length.
    if (rendered != plain) {
        qsizetype at = 0;
        while (at < rendered.size() && at < plain.size() && rendered[at] == plain[at])
            ++at;
        std::printf("warning: the floor's bytes differ from the renderer's from byte %lld (%lld and %lld bytes)\n",
                    static_cast<long long>(at), static_cast<long long>(rendered.size()),
                    static_cast<long long>(plain.size()));
    }
    const bench::AlternatedTimes times = bench::timeInAlternation(
        20000, [&](int) { return printer.render(payload); }, [&](int) { return plainReceipt(payload); });
    bench::printAlternated("escpos", "receipt-50-lines", times);
}

// Fills either the timing or the reason, never both. The script's folder is looked for beside the
// folder holding this executable, not from the current directory.
void runNodeBaseline()
{
    const QString folder = QCoreApplication::applicationDirPath() + u"/../escpos_node"_s;
    const QString node = QStandardPaths::findExecutable(u"node"_s);
    if (node.isEmpty()) {
        g_nodeReason = u"node is not installed"_s;
        return;
    }
    if (!QFileInfo::exists(folder + u"/node_modules/@point-of-sale/receipt-printer-encoder"_s)) {
        g_nodeReason = u"baseline encoder not installed: run bench/escpos_node/install.sh <build dir>"_s;
        return;
    }
    QProcess process;
    // The script is named by a relative path, so node must start in its folder.
    process.setWorkingDirectory(folder);
    process.start(node, {u"encode_receipt.mjs"_s, u"1000"_s, u"48"_s});
    // Waits up to five minutes; a process that could not start also ends up here, with nothing on
    // its error output.
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        g_nodeReason = u"node baseline failed: "_s + QString::fromUtf8(process.readAllStandardError());
        return;
    }
    // With exceptions turned off, malformed output gives a discarded value, which is not an object
    // and so is caught by the next test.
    const Json result = Json::parse(process.readAllStandardOutput().toStdString(), nullptr, false);
    if (!result.is_object() || !result.contains("ns_per_receipt")) {
        g_nodeReason = u"node baseline answered no timing"_s;
        return;
    }
    g_nodeNsPerReceipt = result["ns_per_receipt"].get<double>();
}

void BM_RenderReceipt50Lines(benchmark::State &state)
{
    const Json payload = receipt50();
    const EscPosPrinter printer(576);
    qsizetype size = 0;
    // Timed here as well as by the library, because the ratio to node needs the nanoseconds per
    // receipt inside this function.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const QByteArray bytes = printer.render(payload);
        size = bytes.size();
        // Keeps the compiler from treating the rendered bytes as unused.
        benchmark::DoNotOptimize(bytes.constData());
    }
    const double ours = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count()
        / static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(size);
    state.counters["ns_per_receipt"] = ours;
    if (g_nodeNsPerReceipt > 0) {
        state.counters["node_ns_per_receipt"] = g_nodeNsPerReceipt;
        // Above 1: our renderer is that many times faster than the baseline encoder.
        state.counters["speedup_vs_node"] = g_nodeNsPerReceipt / ours;
    }
}
BENCHMARK(BM_RenderReceipt50Lines);

} // namespace

// The application object comes first because applicationDirPath needs it, and the node run comes
// before the benchmarks because they read its result. A missing baseline is reported on stderr and
// does not change the exit code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    runNodeBaseline();
    if (!g_nodeReason.isEmpty())
        std::fprintf(stderr, "escpos_bench: reporting our side only: %s\n", qPrintable(g_nodeReason));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    compareWithFloor();
    benchmark::Shutdown();
    return 0;
}
