// Rendering a 50-line receipt, against an independent ESC/POS encoder run by node on the same
// receipt in the same run (bench/escpos_node; install it with bench/escpos_node/install.sh <build>).
#include "printing/escpos_printer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

double g_nodeNsPerReceipt = 0;
QString g_nodeReason;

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
        item["line_total"] = (i * 7 + 12) * 1.0;
        item["options"] = Json::array();
        items.push_back(item);
    }
    order["items"] = items;
    payload["order"] = order;
    payload["open_drawer"] = true;
    return payload;
}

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
    process.setWorkingDirectory(folder);
    process.start(node, {u"encode_receipt.mjs"_s, u"1000"_s, u"48"_s});
    if (!process.waitForFinished(300000) || process.exitCode() != 0) {
        g_nodeReason = u"node baseline failed: "_s + QString::fromUtf8(process.readAllStandardError());
        return;
    }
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
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const QByteArray bytes = printer.render(payload);
        size = bytes.size();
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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    runNodeBaseline();
    if (!g_nodeReason.isEmpty())
        std::fprintf(stderr, "escpos_bench: reporting our side only: %s\n", qPrintable(g_nodeReason));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
