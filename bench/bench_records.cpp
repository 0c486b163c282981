// Parsing a large subscription into server records and storing them (the stored server
// list written to the key-value store's file), and the stored list read back, over
// 10,000 links.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "../tests/support/Await.h"
#include "RatioReporter.h"
#include "models/ServerModel.h"
#include "models/SubscriptionResponse.h"
#include "services/StorageService.h"
#include "utils/JsonFields.h"

namespace {
// Sizes the generated body, the links/s rate and the reserve in readStoredServers, so changing it
// here keeps the three in step.
constexpr int linkCount = 10'000;

// Every link is derived from its index alone, so each call yields the same bytes and the
// benchmarks work on identical input. One link in four is the xhttp form with an extra header, the
// rest are the reality form.
QByteArray subscriptionBody()
{
    Json links = Json::array();
    for (int i = 0; i < linkCount; ++i) {
        const bool xhttp = i % 4 == 0;
        // The id suffix stays within 100 to 999, so all ids have the same length. Ids repeat after
        // 900 links and ports after 1,000, but host and label carry i itself: link 1000 gets
        // suffix 200, node1000 and port 443.
        links.push_back("vless://0f6a1b2c-3d4e-5f60-7182-93a4b5c6d7" + std::to_string(100 + i % 900) + "@node" +
                        std::to_string(i) + ".servers.example.net:" + std::to_string(443 + i % 1000) +
                        (xhttp ? "?type=xhttp&security=tls&sni=cdn.example.net&host=a.example,b.example&path=%2Fdl"
                                 "&mode=auto&header_X-Token=abc"
                               : "?security=reality&sni=www.example.com&fp=chrome&pbk=PUBLICKEYPUBLICKEYPUBLICKEY"
                                 "&sid=0123abcd&flow=xtls-rprx-vision&type=tcp") +
                        "#%F0%9F%87%A9%F0%9F%87%AA%20Frankfurt%20" + std::to_string(i));
    }
    Json body = {{"isFound", true},
                 {"user", {{"shortUuid", "bench"}, {"isActive", true}, {"expiresAt", "2030-01-01T00:00:00Z"}}},
                 {"links", links}};
    return JsonFields::toCompactText(body);
}

// The baseline: the same body parsed into an ordered JSON document, nothing more.
void bareJsonParse(benchmark::State &state)
{
    // Built before the loop, so that generating the body is not timed.
    const QByteArray body = subscriptionBody();
    for (auto _ : state) {
        Json document = Json::parse(body.constData(), body.constData() + body.size());
        benchmark::DoNotOptimize(document);
    }
}
// The statistic's name must stay "min": RatioReporter looks for that aggregate name and otherwise
// falls back to the median.
BENCHMARK(bareJsonParse)->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("min", minStatistic);

void parseSubscription(benchmark::State &state)
{
    const QByteArray body = subscriptionBody();
    for (auto _ : state) {
        // The JSON parse is part of the timed work, so the ratio to bareJsonParse shows what
        // turning the document into records adds.
        const SubscriptionResponse response = SubscriptionResponse::fromJson(JsonFields::parse(body));
        QList<ServerModel> servers = response.getServers();
        benchmark::DoNotOptimize(servers);
    }
    // A rate counter is divided by the elapsed time: 20 iterations make 200,000 links, which over
    // 2 s shows as 100,000 links/s.
    state.counters["links/s"] = benchmark::Counter(double(linkCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(parseSubscription)->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("min", minStatistic);

// A link with 20,000 query parameters: the parser stays linear in their number.
void linkWithManyParameters(benchmark::State &state)
{
    QString link = QStringLiteral("vless://u@host.example:443?type=xhttp");
    // arg replaces both %1 markers at once, so i = 7 appends "&header_P7=7" and no parameter name
    // occurs twice.
    for (int i = 0; i < 20'000; ++i)
        link += QStringLiteral("&header_P%1=%1").arg(i);
    for (auto _ : state) {
        ServerModel server = ServerModel::fromVlessLink(link);
        benchmark::DoNotOptimize(server);
    }
}
BENCHMARK(linkWithManyParameters)->Unit(benchmark::kMillisecond);

// Generates and parses the whole body again on each call, so call it outside the timed loops.
QList<ServerModel> servers()
{
    return SubscriptionResponse::fromJson(JsonFields::parse(subscriptionBody())).getServers();
}

// The records as a sign-in stores them: into the key-value store, flushed to its file.
void storeServers(benchmark::State &state)
{
    const QList<ServerModel> list = servers();
    QTemporaryDir folder;
    // Declared after the folder and so destroyed before it: the settings object is gone by the
    // time the directory is removed.
    StorageService storage(std::make_unique<QSettings>(folder.filePath("Vexlora.conf"), QSettings::IniFormat),
                           CredentialStore(QStringLiteral("VexloraBench")));
    for (auto _ : state)
        await(storage.saveServers(list));
}
BENCHMARK(storeServers)->Unit(benchmark::kMillisecond)->Repetitions(10)->ComputeStatistics("min", minStatistic);

// Times only parsing and record building from text held in memory; the settings file is not
// involved.
void readStoredServers(benchmark::State &state)
{
    Json array = Json::array();
    for (const ServerModel &server : servers())
        array.push_back(server.toJson());
    const QByteArray text = JsonFields::toCompactText(array);
    state.counters["bytes"] = double(text.size());
    for (auto _ : state) {
        QList<ServerModel> list;
        // Keeps regrowth of the list out of the figure.
        list.reserve(linkCount);
        for (const Json &object : JsonFields::parse(text))
            list.append(ServerModel::fromJson(object));
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(readStoredServers)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("vexlora.*=false"));
    benchmark::Initialize(&argc, argv);
    // The names must equal the benchmark function names. The second pair adds two figures: 60 ms
    // parsing plus 40 ms storing against a 50 ms baseline prints 2.00x. If a filter leaves out one
    // of the benchmarks, the pairs naming it are not printed.
    RatioReporter reporter({{"parseSubscription", "bareJsonParse"}, {"parseSubscription+storeServers", "bareJsonParse"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
