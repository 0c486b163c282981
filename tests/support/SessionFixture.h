#pragma once

#include <functional>
#include <memory>

#include <QTest>

#include "providers/AuthProvider.h"
#include "providers/ServerProvider.h"
#include "providers/Session.h"
#include "services/SettingsService.h"
#include "services/diversion/PerAppRouting.h"
#include "services/SubscriptionMonitorService.h"
#include "support/AccountFixture.h"
#include "support/CoreEnvironment.h"

// The session as the start-up builds it, without a window: the fake service, the test
// keyring, GNOME's proxy settings in a keyfile and a real core (Debian's v2ray) against a
// server core. The health checks ask a connectivity stub of their own, by name, so that
// through the tunnel they travel via the server core.
class SessionEnvironment : public CoreEnvironment
{
public:
    std::unique_ptr<FakeVexloraService> connectivity;
    quint16 connectivityPort = 0;

    bool start(const QStringList &userIds)
    {
        return startCore(userIds) && startConnectivity();
    }

    // A second start listens on the same port again.
    bool startConnectivity()
    {
        connectivity = std::make_unique<FakeVexloraService>();
        connectivityPort = connectivity->listen(connectivityPort);
        return connectivityPort != 0;
    }
    void stopConnectivity() { connectivity.reset(); }

    QUrl connectivityUrl() const
    {
        return QUrl(QStringLiteral("http://localhost:%1/generate_204").arg(connectivityPort));
    }

    struct Client
    {
        AccountFixture account;
        SettingsService settings{account.storage};
        PerAppRouting perAppRouting{account.storage};
        std::unique_ptr<ProxiedCore> xray;
        std::unique_ptr<IpInfoService> ipInfo;
        std::unique_ptr<SubscriptionMonitorService> monitor;
        std::unique_ptr<Session> session;

        ~Client()
        {
            if (session) {
                monitorStop();
                await(session->connection().disconnectWhenIdle());
            }
            session.reset();
            QTest::qWait(200); // keyring and settings writes finish before the storage goes
        }
        void monitorStop()
        {
            monitor->stopMonitoring();
            [[maybe_unused]] const bool idle = QTest::qWaitFor([this] { return !monitor->isChecking(); }, 5000);
        }
    };

    // Share links to the first `count` users of the server core, named "A", "B", "C"...
    QStringList links(int count) const
    {
        QStringList result;
        for (int i = 0; i < count; ++i)
            result << server->link(i, QString(QChar(u'A' + i)));
        return result;
    }

    // Health checks and the keeper's timings: the defaults less 100 times, unless given.
    Session::Options options() const
    {
        using namespace std::chrono_literals;
        Session::Options options;
        options.connectivity.url = connectivityUrl();
        options.connectivity.timeout = 1s;
        options.health = TunnelHealth::Options{100ms, 300ms, 100ms, 2};
        options.keeper.reconnectDelays = {0ms, 20ms, 50ms};
        return options;
    }

    std::unique_ptr<Client> client(bool signedIn, int servers, Session::Options options,
                                   std::chrono::milliseconds monitorInterval = std::chrono::seconds(60),
                                   const std::function<void(Client &)> &before = {}, bool loadStored = true,
                                   SystemEvents *events = nullptr, RealDelayService *realDelay = nullptr)
    {
        auto c = std::make_unique<Client>();
        c->account.service.setAccount(AccountFixture::activeKey,
                                      FakeVexloraService::subscription(true, true, "ACTIVE", links(servers)));
        if (signedIn)
            await(c->account.auth->login(AccountFixture::activeKey));
        if (before)
            before(*c);
        c->xray = supervisor();
        c->xray->setPerAppRouting(&c->perAppRouting);
        c->ipInfo = CoreEnvironment::ipInfo(c->account.service.baseUrl());
        c->monitor = std::make_unique<SubscriptionMonitorService>(*c->account.auth, std::chrono::milliseconds(50),
                                                                  monitorInterval);
        c->session = std::make_unique<Session>(Session::Services{c->account.storage, c->settings, *c->account.auth,
                                                                 *c->xray, *c->ipInfo, *c->monitor,
                                                                 nullptr, events, realDelay},
                                               options);
        await(c->session->auth().initialized());
        // The window asks for the stored list after its first frame; so does each test.
        if (loadStored)
            c->session->servers().loadStored();
        return c;
    }
};
