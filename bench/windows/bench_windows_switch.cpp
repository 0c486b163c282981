// A live switch of the look (light and dark in turn) and of the language (Russian and
// English in turn) on the whole signed-in window of the client under Wine, on the real
// "windows" platform: every tab built, 50 servers listed, the settings tab in front; each
// switch timed until the window's next frame is painted, beside a plain repaint of the
// same window. The window signs in offline from a store of its own (nothing answers on
// the service's address), as the client does when the service is out of reach.
//   WINEQT_QPA_PLATFORM=windows bench_windows_switch      (scripts/windows-bench.sh)
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QDialog>

#include "FirstPaint.h"
#include "WindowsBench.h"
#include "PlatformImpl.h"
#include "models/UserModel.h"
#include "platform/ProcessCommandRunner.h"
#include "providers/AuthProvider.h"
#include "providers/Session.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/IpInfoService.h"
#include "services/SettingsService.h"
#include "services/StorageService.h"
#include "services/SubscriptionMonitorService.h"
#include "support/ProxiedCore.h"
#include "ui/MainNavigator.h"
#include "ui/MainWindow.h"
#include "ui/MyApp.h"
#include "ui/services/LanguageController.h"
#include "ui/services/TrayService.h"
#include "ui/theme/ThemeController.h"
#include "ui/utils/AssetPaths.h"
#include "utils/ProxyHttpClient.h"

using WindowsBench::await;
using WindowsBench::median;

namespace {
// Keeps the event loop turning for at least `ms` milliseconds, so that timers, animations and
// paints go on; a plain sleep would hold them all back.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Makes ten changes and gives, in milliseconds, how long each took until `painted` showed a frame.
// `change` gets the turn's number and must alter something visible each time, turn 0 included, or
// no frame need follow.
template<typename Change>
std::vector<double> timed(QWidget *painted, Change change)
{
    std::vector<double> times;
    // The callers pick by parity: from light, turn 0 goes dark, turn 1 light, and turn 9 ends on
    // light again, so a series leaves the look or language where it began.
    for (int turn = 0; turn < 10; ++turn) {
        // A fresh probe per turn, in place before the change, so a frame painted while change() is
        // still running counts too.
        FirstPaint probe(painted);
        QElapsedTimer timer;
        timer.start();
        // The timer already runs here, so the work done inside the call is part of the figure as
        // well as the wait for the frame.
        change(turn);
        while (!probe.painted && timer.elapsed() < 8000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // One more pass for events still queued after the frame; it falls inside the measured
        // time.
        QCoreApplication::processEvents();
        if (!probe.painted)
            std::fprintf(stderr, "turn %d: no frame within 8 s\n", turn);
        // A turn without a frame is kept as a value of about 8000 ms, so the list holds ten
        // entries and the median and slowest value can always be taken.
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return times;
}

// As a user chooses: a click on the settings' tile, then on the row of the choice in the
// dialog it opens; from that click until the window's first frame after the choice took
// effect (the dialog closed, the choice stored and followed: `applied` announced).
template<typename Source, typename Signal>
std::vector<double> chosenInTheDialog(QWidget *window, QWidget *painted, const char *tile, const char *row,
                                      const QStringList &values, Source *applied, Signal signal)
{
    std::vector<double> times;
    // Six turns alternate between the two values: with {"dark", "light"}, turn 0 picks dark, turn
    // 1 light, and turn 5 ends on light.
    for (int turn = 0; turn < 6; ++turn) {
        auto *tileWidget = window->findChild<QWidget *>(QLatin1String(tile));
        QTest::mouseClick(tileWidget, Qt::LeftButton, {}, tileWidget->rect().center());
        QWidget *choice = nullptr;
        QElapsedTimer opening;
        opening.start();
        // The click returns before the dialog need be there, so its row is looked for again after
        // each pass of events, for 8 s at most.
        while (!choice && opening.elapsed() < 8000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            for (QWidget *candidate : window->findChildren<QWidget *>(QLatin1String(row))) {
                // The rows of one dialog share an object name, so the "value" property tells them
                // apart; a row not yet visible is passed over, as it could not be clicked.
                if (candidate->isVisible() && candidate->property("value").toString() == values[turn % 2])
                    choice = candidate;
            }
        }
        // Leaves with the turns measured so far. If this happens on turn 0 the list is empty,
        // which main() checks before it looks for the slowest value.
        if (!choice) {
            std::fprintf(stderr, "turn %d: no dialog row %s\n", turn, qPrintable(values[turn % 2]));
            return times;
        }
        settle(400); // the dialog's entrance
        // Set up after the entrance has settled, so the frames of the dialog opening are not taken
        // for the answer to the choice.
        FirstPaint probe(painted);
        bool took = false;
        // Frames painted between the click and the signal still show the old state, so the signal
        // clears the probe and only a later frame ends the wait. The lambda holds `took` and
        // `probe` by reference, both local to this turn.
        const QMetaObject::Connection watch = QObject::connect(applied, signal, window, [&] {
            took = true;
            probe.painted = false;
        });
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(choice, Qt::LeftButton, {}, choice->rect().center());
        while (!(took && probe.painted) && timer.elapsed() < 8000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // Must come before the turn ends: the connection would otherwise outlive the locals its
        // lambda refers to, and the next turn's signal would write to them.
        QObject::disconnect(watch);
        if (!took || !probe.painted)
            std::fprintf(stderr, "turn %d: the choice showed no effect within 8 s\n", turn);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Time for the closed dialog to go before the next turn clicks the tile.
        settle(300);
    }
    return times;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VexloraBench"));
    QCoreApplication::setApplicationName(QStringLiteral("VexloraBench"));
    // Closing a window must not end the application while the measurements still run their own
    // event loops.
    QApplication::setQuitOnLastWindowClosed(false);
    // Silences the client's own debug lines, whose writing would otherwise be part of the times.
    QLoggingCategory::setFilterRules(QStringLiteral("vexlora.*=false"));
    // Declared before the storage, so it is destroyed after it: the folder is removed once the
    // settings file in it is no longer in use.
    QTemporaryDir work;
    StorageService storage(std::make_unique<QSettings>(work.filePath("Vexlora.ini"), QSettings::IniFormat),
                           CredentialStore(QStringLiteral("VexloraBench")));
    const QString key = QStringLiteral("bench-key-0001");
    await(storage.saveShortUuid(key));
    await(storage.saveUserData(UserModel::fromJson(Json::parse(R"({"shortUuid": "bench-key-0001", "daysLeft": 30,
        "trafficUsed": "1 GB", "trafficLimit": "100 GB", "username": "bench", "expiresAt": "2030-01-01T00:00:00.000Z",
        "isActive": true, "userStatus": "ACTIVE", "trafficLimitStrategy": "MONTHLY"})"))));
    QList<ServerModel> servers;
    // arg() fills the lowest-numbered marker first: %1 takes the port, then %2 the number, and %20
    // stays as an escaped space. So i = 0 gives port 20000 and "#Server%201", which decodes to
    // "Server 1"; the last is port 20049, "Server 50".
    for (int i = 0; i < 50; ++i)
        servers << ServerModel::fromVlessLink(
            QStringLiteral("vless://0f6a1b2c-3d4e-5f60-7182-93a4b5c6d7e8@127.0.0.1:%1?security=none#Server%20%2")
                .arg(20000 + i)
                .arg(i + 1));
    await(storage.saveServers(servers));

    SystemColorSchemeImpl scheme;
    // The starting look and language, light and Russian, are the opposite of what turn 0 of each
    // series below asks for, so the first turn is a real change.
    ThemeController theme(app, scheme, QStringLiteral("light"));
    LanguageController language(QStringLiteral("ru"));
    ProcessCommandRunner runner;
    SystemProxyImpl proxy(runner);
    CoreProcessImpl control;
    ProxiedCore::Options xrayOptions;
    // A path in the fresh temporary folder where nothing was put, so there is no core to start
    // from here; the record and backup paths stay inside the folder as well.
    xrayOptions.executableCandidates = {work.filePath("no-core.exe")};
    xrayOptions.coreRecordPath = work.filePath("record.json");
    xrayOptions.proxyBackupPath = work.filePath("backup.json");
    ProxiedCore xray(proxy, control, xrayOptions);
    SettingsService settings(storage);
    ApiService api([] { return std::optional<QString>(QStringLiteral("bench-device")); });
    AuthService auth(api, storage);
    IpInfoService ipInfo(std::make_unique<ProxyHttpClient>());
    SubscriptionMonitorService monitor(auth);
    Session session(Session::Services{storage, settings, auth, xray, ipInfo, monitor});
    MainWindow window;
    TrayService tray(window);
    auto *root = new MyApp(session, nullptr, window, tray);
    window.setCentralWidget(root);
    window.placeOnScreen();
    window.show();
    QElapsedTimer waited;
    waited.start();
    // The navigator is null until the signed-in window has been built, which happens through
    // events; a minute without it ends the run with 1.
    while (!root->navigator() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    MainNavigator *navigator = root->navigator();
    if (!navigator) {
        std::fprintf(stderr, "the signed-in window did not come\n");
        return 1;
    }
    // Shows each of these tabs in turn with time to build and paint; the last, 3, stays in front
    // for the series below.
    for (int tab : {1, 2, 3}) {
        navigator->setCurrentTab(tab);
        settle(300);
    }
    settle(1000);
    // As a user has it: the window in front and active (Qt then answers "active?" itself
    // rather than asking the system for each widget, which under Wine is a round trip).
    window.activateWindow();
    // Activation is only a request to the system and may come late or not at all: at most 60 waits
    // of 50 ms, after which the run goes on and prints which case it was.
    for (int waitedMs = 0; QApplication::activeWindow() != &window && waitedMs < 3000; waitedMs += 50)
        settle(50);
    std::printf("the window %s active\n", QApplication::activeWindow() == &window ? "is" : "is not");

    // Calls the controller directly, with nothing stored, so this is the cost of the restyling and
    // repaint alone.
    const std::vector<double> looks = timed(navigator, [&theme](int turn) {
        theme.setChoice(turn % 2 ? QStringLiteral("light") : QStringLiteral("dark"));
    });
    const std::vector<double> languages = timed(navigator, [&language](int turn) {
        language.setLanguage(turn % 2 ? QStringLiteral("ru") : QStringLiteral("en"));
    });
    // As the settings' tiles choose: the choice stored, then followed by the controllers.
    theme.follow(settings);
    // Comes only after the two direct series; from here on a stored setting moves the controllers,
    // and the next two series include the time to store it.
    language.follow(settings);
    const std::vector<double> storedLooks = timed(navigator, [&settings](int turn) {
        await(settings.setTheme(turn % 2 ? QStringLiteral("light") : QStringLiteral("dark")));
    });
    const std::vector<double> storedLanguages = timed(navigator, [&settings](int turn) {
        await(settings.setLanguage(turn % 2 ? QStringLiteral("ru") : QStringLiteral("en")));
    });
    navigator->setCurrentTab(3);
    settle(500);
    const std::vector<double> dialogLooks = chosenInTheDialog(&window, navigator, "themeTile", "themeRow",
                                                              {QStringLiteral("dark"), QStringLiteral("light")}, &theme,
                                                              &ThemeController::changed);
    const std::vector<double> dialogLanguages = chosenInTheDialog(&window, navigator, "languageTile", "languageRow",
                                                                  {QStringLiteral("en"), QStringLiteral("ru")}, &language,
                                                                  &LanguageController::changed);
    // The yardstick: the same probe and loop with nothing changed, so the ratios below compare
    // like with like. A switch of 100 ms against a repaint of 5 ms prints as 20.0x.
    const std::vector<double> repaints = timed(navigator, [navigator](int) { navigator->update(); });
    const double repaint = median(repaints);
    std::printf("the look switched on the whole window, median of 10: %.1f ms (slowest %.1f ms) vs a repaint %.2f ms: %.1fx\n",
                median(looks), *std::max_element(looks.begin(), looks.end()), repaint, median(looks) / repaint);
    std::printf("the language switched on the whole window, median of 10: %.1f ms (slowest %.1f ms) vs a repaint %.2f ms: %.1fx\n",
                median(languages), *std::max_element(languages.begin(), languages.end()), repaint,
                median(languages) / repaint);
    std::printf("the look chosen and stored, median of 10: %.1f ms; the language: %.1f ms\n", median(storedLooks),
                median(storedLanguages));
    // Either list is empty when its first dialog row never came, and max_element would then give
    // an end iterator that must not be dereferenced.
    if (!dialogLooks.empty() && !dialogLanguages.empty())
        std::printf("chosen in the settings' dialog until the next frame, median of 6: the look %.1f ms (slowest %.1f ms), "
                    "the language %.1f ms (slowest %.1f ms)\n",
                    median(dialogLooks), *std::max_element(dialogLooks.begin(), dialogLooks.end()), median(dialogLanguages),
                    *std::max_element(dialogLanguages.begin(), dialogLanguages.end()));
    await(storage.deleteShortUuid());
    // Deleted by hand while the session, window and tray it was built on still exist; as a QObject
    // it takes itself out of the window's children, so the window does not delete it again.
    delete root;
    tray.dispose();
    return 0;
}
