// Opening the server list page with 10,000 servers, until its first frame is painted,
// against a bare QListView over the same 10,000 names opened the same way; and on that page,
// open, a live switch of the look (light and dark in turn) and of the language (Russian and
// English in turn) until the next frame, against a plain repaint of the page. Offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_server_list
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QLoggingCategory>
#include <QSettings>
#include <QStringListModel>
#include <QTemporaryDir>

#include "../tests/support/Await.h"
#include "../tests/support/FakeColorScheme.h"
#include "FirstPaint.h"
#include "RatioReporter.h"
#include "providers/ServerProvider.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/StorageService.h"
#include "ui/Pages.h"
#include "ui/screens/ServerListScreen.h"
#include "ui/services/LanguageController.h"
#include "ui/theme/AppTheme.h"
#include "ui/theme/ThemeController.h"
#include "ui/utils/AssetPaths.h"
#include "ui/widgets/ServerListView.h"

using namespace std::chrono_literals;

namespace {
constexpr int serverCount = 10'000;

// Stands in for the window's navigation, so the page can be opened as a widget of its own:
// requests to move between pages or show notices do nothing, every page counts as shown, and no
// link is opened.
class NoPages : public Pages
{
public:
    void openRoute(const QString &) override {}
    void pushPage(QWidget *) override {}
    void popPage() override {}
    bool isPageShown(const QWidget *) const override { return true; }
    void showNotice(const QString &, ColorRole, std::chrono::milliseconds, const QString &, const QString &,
                    std::function<void()>) override
    {
    }
    bool openUrl(const QUrl &) const override { return false; }
};

// Shows `page` and runs the loop until `painted` has had its first paint; the seconds it took.
double openUntilPainted(QWidget *page, QWidget *painted, const QElapsedTimer &since)
{
    // The probe must be in place before show(), or the first paint could pass unseen. `since` is
    // started by the caller before it builds the page, so construction is part of the time.
    FirstPaint probe(painted);
    page->resize(400, 700);
    page->show();
    // Sleeps until an event comes rather than spinning, and ends only when `painted` itself gets a
    // paint event.
    while (!probe.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(); // the frame is flushed
    return double(since.nsecsElapsed()) / 1e9;
}

// Filled in by main before the benchmarks run; the provider is borrowed and stays alive in main
// until they are done.
ServerProvider *servers = nullptr;
QStringList names;

void serverListPage(benchmark::State &state)
{
    NoPages pages;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto *page = new ServerListScreen(*servers, nullptr, pages);
        // A scroll area's contents are painted on its viewport, so that is the widget to watch,
        // not the list itself.
        state.SetIterationTime(openUntilPainted(page, page->list()->viewport(), timer));
        // Outside the measured time: with manual time only what SetIterationTime was given counts.
        delete page;
    }
}
BENCHMARK(serverListPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void bareListView(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto *view = new QListView;
        // Lets the view measure one row instead of all 10,000, which keeps the baseline low.
        view->setUniformItemSizes(true);
        // The view is the model's parent, so deleting the view frees both.
        auto *model = new QStringListModel(names, view);
        view->setModel(model);
        state.SetIterationTime(openUntilPainted(view, view->viewport(), timer));
        delete view;
    }
}
BENCHMARK(bareListView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The open page, changed by `change` (run with the turn's number), until its list is painted again.
template<typename Change>
void onTheOpenPage(benchmark::State &state, Change change)
{
    NoPages pages;
    // Opened and painted once before the loop, so the turns measure only the change on a page
    // already on show.
    auto *page = new ServerListScreen(*servers, nullptr, pages);
    QElapsedTimer opened;
    opened.start();
    openUntilPainted(page, page->list()->viewport(), opened);
    int turn = 0;
    for (auto _ : state) {
        // A new probe for each turn, set up before the change, so an earlier frame cannot end the
        // wait.
        FirstPaint probe(page->list()->viewport());
        QElapsedTimer timer;
        timer.start();
        change(page, turn++);
        while (!probe.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    delete page;
}

void themeSwitch(benchmark::State &state)
{
    FakeColorScheme desktop;
    ThemeController theme(*qApp, desktop, QStringLiteral("light"));
    // The controller starts light and turn 0 chooses dark, so every turn is a real change. The
    // line after it leaves the application light for the next benchmark, whatever the number of
    // turns.
    onTheOpenPage(state, [&theme](QWidget *, int turn) { theme.setChoice(turn % 2 ? QStringLiteral("light") : QStringLiteral("dark")); });
    theme.setChoice(QStringLiteral("light"));
}
BENCHMARK(themeSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void languageSwitch(benchmark::State &state)
{
    LanguageController language(QStringLiteral("ru"));
    // Turn 0 goes to English from the Russian set above, so no turn chooses the language already
    // in use.
    onTheOpenPage(state, [&language](QWidget *, int turn) { language.setLanguage(turn % 2 ? QStringLiteral("ru") : QStringLiteral("en")); });
    language.setLanguage(QStringLiteral("ru"));
}
BENCHMARK(languageSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void pageRepaint(benchmark::State &state)
{
    // update() only schedules the paint; the loop in onTheOpenPage delivers it.
    onTheOpenPage(state, [](QWidget *page, int) { page->update(); });
}
BENCHMARK(pageRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("vexlora.*=false"));
    AssetPaths::setBaseDir(QStringLiteral(VEXLORA_SOURCE_DIR));
    AppTheme::apply(app);
    QTemporaryDir work;
    // The settings live in the temporary folder, so the user's own are not touched.
    StorageService storage(std::make_unique<QSettings>(work.filePath("Vexlora.conf"), QSettings::IniFormat),
                           CredentialStore(QStringLiteral("VexloraBench")));
    QList<ServerModel> list;
    // The ports run from 20000 to 29999, one for each server. In the link, arg() reads %20 as a
    // place marker too, but fills the lowest number first: the port goes to %1, the server's
    // number to %2, and the escapes stay.
    for (int i = 0; i < serverCount; ++i) {
        // Nothing listens on these ports: every server measures as down, quickly.
        ServerModel server = ServerModel::fromVlessLink(
            QStringLiteral("vless://0f6a1b2c-3d4e-5f60-7182-93a4b5c6d7e8@127.0.0.1:%1?security=none#%F0%9F%87%A9%F0%9F%87%AA%20Server%20%2")
                .arg(20000 + i % 40000)
                .arg(i + 1));
        // Spreads the figures from 20 to 319: server 299 gets 319, and server 300 starts again at
        // 20.
        server.setPing(20 + i % 300);
        list << server.copyWith(i % 7 == 0);
        // The bare list shows the same names as the page, so both lay out the same text.
        names << server.region();
    }
    // Saved before the provider is built, which loads its list from this storage.
    await(storage.saveServers(list));
    ApiService api([] { return std::optional<QString>(QStringLiteral("bench-device")); },
                   ApiService::Options{QUrl(QStringLiteral("http://127.0.0.1:9")), std::chrono::seconds(1)});
    AuthService auth(api, storage);
    ServerProvider holder(storage, auth, PingService(PingService::Options{200ms, 512}));
    await(holder.loaded());
    // Waits out any pinging under way, so its results do not land in the timed frames.
    while (holder.isPinging())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    servers = &holder;

    benchmark::Initialize(&argc, argv);
    // A pair is printed only if both its benchmarks ran, so a filter that leaves one out drops the
    // ratio.
    RatioReporter reporter({{"serverListPage", "bareListView"}, {"themeSwitch", "pageRepaint"}, {"languageSwitch", "pageRepaint"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
