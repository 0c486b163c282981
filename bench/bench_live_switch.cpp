// A live switch of the look (light and dark in turn) and of the language (Russian and
// English in turn) on the whole signed-in window: every tab built, 50 servers listed, the
// settings tab in front; timed until the window's next frame is painted, beside a plain
// repaint of the same window; directly and as the settings' tiles choose (the choice
// stored, the controllers following the settings). The real client parts on loopback
// (the fake service, v2ray as the core, the test keyring), offscreen. Run it in a network
// namespace of its own:
//   scripts/in-netns.sh scripts/with-keyring.sh build/bench/bench_live_switch
#include <QElapsedTimer>
#include <QLoggingCategory>

#include "FirstPaint.h"
#include "RatioReporter.h"
#include "support/AppFixture.h"
#include "support/FakeColorScheme.h"
#include "ui/MainNavigator.h"
#include "ui/services/LanguageController.h"
#include "ui/theme/ThemeController.h"

namespace {
AppEnvironment *environment = nullptr;
AppEnvironment::Client *client = nullptr;

// The window changed by `change` (run with the turn's number), until it is painted again.
template<typename Change>
void onTheWindow(benchmark::State &state, Change change)
{
    int turn = 0;
    QWidget *painted = client->app->navigator();
    for (auto _ : state) {
        FirstPaint probe(painted);
        QElapsedTimer timer;
        timer.start();
        change(turn++);
        while (!probe.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

void windowThemeSwitch(benchmark::State &state)
{
    FakeColorScheme desktop;
    ThemeController theme(*qApp, desktop, QStringLiteral("light"));
    onTheWindow(state, [&theme](int turn) { theme.setChoice(turn % 2 ? QStringLiteral("light") : QStringLiteral("dark")); });
    theme.setChoice(QStringLiteral("light"));
}
BENCHMARK(windowThemeSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void windowLanguageSwitch(benchmark::State &state)
{
    LanguageController language(QStringLiteral("ru"));
    onTheWindow(state, [&language](int turn) { language.setLanguage(turn % 2 ? QStringLiteral("ru") : QStringLiteral("en")); });
    language.setLanguage(QStringLiteral("ru"));
}
BENCHMARK(windowLanguageSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// As the settings' tiles choose: the choice stored, the controllers following the settings.
void storedThemeSwitch(benchmark::State &state)
{
    FakeColorScheme desktop;
    ThemeController theme(*qApp, desktop, QStringLiteral("light"));
    theme.follow(client->settings);
    onTheWindow(state, [](int turn) { await(client->settings.setTheme(turn % 2 ? QStringLiteral("light") : QStringLiteral("dark"))); });
    await(client->settings.setTheme(QStringLiteral("light")));
}
BENCHMARK(storedThemeSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void storedLanguageSwitch(benchmark::State &state)
{
    LanguageController language(QStringLiteral("ru"));
    language.follow(client->settings);
    onTheWindow(state, [](int turn) { await(client->settings.setLanguage(turn % 2 ? QStringLiteral("ru") : QStringLiteral("en"))); });
    await(client->settings.setLanguage(QStringLiteral("ru")));
}
BENCHMARK(storedLanguageSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void windowRepaint(benchmark::State &state)
{
    onTheWindow(state, [](int) { client->app->navigator()->update(); });
}
BENCHMARK(windowRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("vexlora.*=false"));
    AppEnvironment env;
    if (!env.start())
        return 1;
    environment = &env;
    QStringList links;
    for (int i = 0; i < 50; ++i)
        links << env.link(QStringLiteral("Server %1").arg(i + 1));
    auto signedIn = env.client(true, links);
    client = signedIn.get();
    if (!QTest::qWaitFor([] { return client->settled(); }, 30000))
        return 1;
    MainNavigator *navigator = client->app->navigator();
    for (int tab : {1, 2, 3}) {
        navigator->setCurrentTab(tab);
        QTest::qWait(200);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"windowThemeSwitch", "windowRepaint"}, {"windowLanguageSwitch", "windowRepaint"},
                            {"storedThemeSwitch", "windowRepaint"}, {"storedLanguageSwitch", "windowRepaint"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    signedIn.reset();
    return 0;
}
