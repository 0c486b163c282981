#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/FileManager.h"
#include "platform/ProcessCommandRunner.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxProxyService.h"
#include "providers/VpnProvider.h"
#include "services/IpInfoService.h"
#include "services/SettingsService.h"
#include "services/SplitTunnelingService.h"
#include "services/SubscriptionMonitorService.h"
#include "services/XrayService.h"
#include "support/AccountFixture.h"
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
class AppEnvironment
{
public:
    QTemporaryDir work;
    std::unique_ptr<ServerCore> server;
    ProcessCommandRunner runner;
    std::unique_ptr<LinuxProxyService> proxy;
    LinuxCoreProcess control;

    static inline const QString userId = QStringLiteral("d3b5c2a4-1f5e-4c8b-9a7d-0e6f5a4b3c21");

    bool start()
    {
        if (!work.isValid() || !prepareCoreEnvironment(work.path()))
            return false;
        AssetPaths::setBaseDir(QStringLiteral(VEXLORA_SOURCE_DIR));
        AppTheme::apply(*qApp);
        proxy = std::make_unique<LinuxProxyService>(runner, QStringLiteral("GNOME"), QStringLiteral("gsettings"), QString());
        server = std::make_unique<ServerCore>(work.path(), QStringList{userId});
        return server->start();
    }

    struct Client
    {
        AccountFixture account;
        SettingsService settings{account.storage};
        SplitTunnelingService splitTunneling{account.storage};
        std::unique_ptr<XrayService> xray;
        std::unique_ptr<IpInfoService> ipInfo;
        SubscriptionMonitorService monitor{*account.auth, std::chrono::seconds(5), std::chrono::seconds(60)};
        RecordingFileManager files;
        MainWindow window;
        TrayService tray{window};
        std::unique_ptr<MyApp> app;
        QSignalSpy destroyed{&window, &MainWindow::destroyRequested};
        QList<QUrl> opened;

        ~Client()
        {
            // The lookups and the connection finish before the services they run on go.
            if (VpnProvider *vpn = app ? app->existingVpnProvider() : nullptr) {
                QTest::qWaitFor([vpn] { return !vpn->isLoadingIpInfo(); }, 20000);
                await(vpn->disconnectWhenIdle());
            }
            app.reset();
            tray.dispose();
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
        XrayService::Options xrayOptions;
        xrayOptions.coreRecordPath = work.filePath("record/core.json");
        xrayOptions.proxyBackupPath = work.filePath("record/proxy.json");
        c->xray = std::make_unique<XrayService>(*proxy, control, xrayOptions);
        IpInfoService::Options ipOptions;
        ipOptions.ipifyUrl = ipOptions.ipEchoUrl = ipOptions.geolocationUrl = c->account.service.baseUrl();
        c->ipInfo = std::make_unique<IpInfoService>(std::make_unique<ProxyHttpClient>(), ipOptions);
        c->window.show();
        c->app = std::make_unique<MyApp>(MyApp::Services{c->account.storage, c->settings, *c->account.auth, *c->xray,
                                                         c->splitTunneling, *c->ipInfo, c->monitor, nullptr, &c->files},
                                         c->window, c->tray, MyApp::Options{std::chrono::milliseconds(100),
                                                                            std::chrono::milliseconds(100),
                                                                            std::chrono::milliseconds(300)});
        Client *raw = c.get();
        c->app->setUrlOpener([raw](const QUrl &url) {
            raw->opened << url;
            return true;
        });
        c->window.setCentralWidget(c->app.get()); // deleted by the client before the window
        return c;
    }

    QString link(const QString &name) const { return server->link(0, name); }

    QString proxyMode() const
    {
        return await(ProcessCommandRunner().run("gsettings", {"get", "org.gnome.system.proxy", "mode"})).standardOutput.trimmed();
    }
};

// Every visible label's text under `root`, top to bottom as laid out.
inline QStringList visibleTexts(const QWidget *root)
{
    QList<QPair<int, QString>> found;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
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
