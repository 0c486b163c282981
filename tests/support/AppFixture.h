#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/FileManager.h"
#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxProxyService.h"
#include "providers/AuthProvider.h"
#include "providers/Session.h"
#include "services/RealDelayService.h"
#include "providers/ServerProvider.h"
#include "providers/VpnProvider.h"
#include "services/IpInfoService.h"
#include "services/SettingsService.h"
#include "services/diversion/PerAppRouting.h"
#include "services/SubscriptionMonitorService.h"
#include "support/FakeProtectionHelper.h"
#include "support/ProxiedCore.h"
#include "support/AccountFixture.h"
#include "support/CoreEnvironment.h"
#include "support/SessionFixture.h"
#include "support/ServerCore.h"
#include "ui/MainWindow.h"
#include "ui/MyApp.h"
#include "ui/services/TrayService.h"
#include "ui/theme/AppTheme.h"
#include "ui/utils/AssetPaths.h"

// A file manager that only records what it was asked to show.
class RecordingFileManager : public FileManager
{
public:
    QCoro::Task<> revealFile(QString path) override
    {
        revealed << path;
        co_return;
    }
    QStringList revealed;
};

// The whole client as the start-up builds it, on the fake service, the test keyring, GNOME's
// proxy settings in a keyfile and a real core (Debian's v2ray) against a server core.
class AppEnvironment : public SessionEnvironment
{
public:
    // What each client's session is built with; a case may change it for the clients it makes.
    Session::Options sessionOptions;
    // Clients made while set measure their servers through the core too.
    bool withRealDelay = false;
    // The kill switch and whole-system mode offered, over a helper that holds what it is told.
    bool withProtection = false;

    static inline const QString userId = QStringLiteral("d3b5c2a4-1f5e-4c8b-9a7d-0e6f5a4b3c21");

    bool start()
    {
        if (!startConnectivity())
            return false;
        sessionOptions = options();
        sessionOptions.autoConnectDelay = std::chrono::milliseconds(100);
        if (!startCore({userId, QStringLiteral("9a1c7e52-4b0d-4f6e-8c3a-2d5b7e9f1a04"),
                        QStringLiteral("5e8f2a61-3c7d-4b9e-a1f0-6d2c8b4e7a13"), QStringLiteral("c4a7d1e9-8b2f-4e6a-9d3c-1f5b7a2e8c60"),
                        QStringLiteral("7b3e9c2d-5a1f-4d8e-b6c4-0e2a9f7d3b51"), QStringLiteral("2f6d8a4c-9e1b-4c7f-8a5d-3b0e6c9f2a17")}))
            return false;
        // A temporary folder of this test's own: clearing the cache must not reach the
        // core folders of tests running beside it.
        QDir().mkpath(work.filePath("tmp"));
        qputenv("TMPDIR", work.filePath("tmp").toUtf8());
        AssetPaths::setBaseDir(QStringLiteral(VEXLORA_SOURCE_DIR));
        AppTheme::apply(*qApp);
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        return true;
    }

    // Hides the session fixture's own client: this one has a window.
    struct Client
    {
        AccountFixture account;
        SettingsService settings{account.storage};
        PerAppRouting perAppRouting{account.storage};
        std::unique_ptr<ProxiedCore> xray;
        std::unique_ptr<IpInfoService> ipInfo;
        SubscriptionMonitorService monitor{*account.auth, std::chrono::seconds(5), std::chrono::seconds(60)};
        RecordingFileManager files;
        MainWindow window;
        TrayService tray{window};
        std::unique_ptr<RealDelayService> realDelay;
        FakeProtectionHelper protection;
        std::unique_ptr<Session> session;
        std::unique_ptr<MyApp> app;
        QSignalSpy destroyed{&window, &MainWindow::destroyRequested};
        QList<QUrl> opened;

        // The signed-in period has begun (monitoring is on; the measurement of the held
        // servers started before it) and its measurement and refresh are over.
        bool settled() const
        {
            return app && app->navigator() && monitor.isMonitoring() && !session->servers().isPinging()
                && !session->servers().isLoading();
        }

        ~Client()
        {
            // The lookups and the connection finish before the services they run on go.
            if (VpnProvider *vpn = session ? &session->connection() : nullptr) {
                PublicAddressProvider *address = &session->address();
                [[maybe_unused]] const bool idle = QTest::qWaitFor([address] { return !address->isLoading(); }, 20000);
                await(vpn->disconnectWhenIdle());
            }
            app.reset();
            session.reset();
            tray.dispose();
            // Keyring and settings operations the holders started finish before the
            // storage they run on goes.
            QTest::qWait(300);
        }
    };

    // `links` become the account's servers; `before` runs before the app is built.
    std::unique_ptr<Client> client(bool signedIn, const QStringList &links, const std::function<void(Client &)> &before = {})
    {
        auto c = std::make_unique<Client>();
        c->account.service.setAccount(AccountFixture::activeKey, FakeVexloraService::subscription(true, true, "ACTIVE", links));
        if (signedIn)
            await(c->account.auth->login(AccountFixture::activeKey));
        if (before)
            before(*c);
        c->xray = supervisor();
        c->xray->setPerAppRouting(&c->perAppRouting);
        c->ipInfo = ipInfo(c->account.service.baseUrl());
        c->window.show();
        if (withRealDelay) {
            RealDelayService::Options delays;
            delays.url = connectivityUrl();
            delays.connectTimeout = std::chrono::milliseconds(1500);
            delays.totalTimeout = std::chrono::milliseconds(3000);
            c->realDelay = std::make_unique<RealDelayService>(control, delays);
        }
        c->session = std::make_unique<Session>(Session::Services{c->account.storage, c->settings, *c->account.auth, *c->xray,
                                                                 *c->ipInfo, c->monitor, nullptr, nullptr,
                                                                 c->realDelay.get(), withProtection ? &c->protection : nullptr},
                                               sessionOptions);
        c->app = std::make_unique<MyApp>(*c->session, &c->files, c->window, c->tray,
                                         MyApp::Options{std::chrono::milliseconds(100), std::chrono::milliseconds(300)});
        Client *raw = c.get();
        c->app->setUrlOpener([raw](const QUrl &url) {
            raw->opened << url;
            return true;
        });
        c->window.setCentralWidget(c->app.get()); // deleted by the client before the window
        return c;
    }

    // Each name its own user of the server core, so that each is a server of its own (a
    // server's identity leaves its display name out).
    QString link(const QString &name)
    {
        if (!_users.contains(name))
            _users.insert(name, int(_users.size() % 6));
        return server->link(_users.value(name), name);
    }

    QHash<QString, int> _users;

};

// Whether `widget` shows when `root` does: nothing between them was hidden on purpose. (A
// widget just added to a shown layout is shown by a queued call, so isVisibleTo() is
// false for it until the events have run.)
inline bool shownUnder(const QWidget *widget, const QWidget *root)
{
    for (const QWidget *w = widget; w && w != root; w = w->parentWidget())
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    return true;
}

// Every visible label's text under `root`, top to bottom as laid out.
inline QStringList visibleTexts(const QWidget *root)
{
    QList<QPair<int, QString>> found;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (shownUnder(label, root) && !label->text().isEmpty())
            found << qMakePair(label->mapTo(root, QPoint(0, 0)).y(), label->text());
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList texts;
    for (const auto &entry : found)
        texts << entry.second;
    return texts;
}

// The open dialog of type T, if any.
template<typename T>
T *openDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<T *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

#include "ui/widgets/AnimatedCard.h"

// Waits until every entrance animation shown under `root` has played.
inline bool entrancesDone(const QWidget *root)
{
    for (const AnimatedCard *card : root->findChildren<AnimatedCard *>())
        if (card->isVisibleTo(root) && !card->isFinished())
            return false;
    return true;
}
