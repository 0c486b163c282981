#pragma once

#include <optional>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include "helper/Authority.h"
#include "helper/CoreConfigCheck.h"
#include "helper/CoreRunner.h"
#include "helper/Firewall.h"
#include "helper/NftRules.h"
#include "helper/PolicyRoutes.h"

// The privileged helper's one object, /org/vexlora/Helper1 on the system bus. Every call
// but State() is authorised through polkit first. It takes typed values only and builds
// every rule itself: the block (inet vexlora_block), the whole-system route (inet
// vexlora_route with its policy-routing rule and table) and the core it runs for them. The
// first caller is its owner; while the owner's name stands another user is refused. When
// the owner goes, the core and the route go and a block stays (it fails closed); when it
// holds nothing and nobody owns it, it exits.
class HelperService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vexlora.Helper1")

public:
    struct Options
    {
        QString coreExecutable;
        int idleExitMs = 10000;
    };

    HelperService(QDBusConnection bus, Options options, QObject *parent = nullptr);
    ~HelperService() override;

public slots:
    // Checks the configuration, blocks everything but the core's way to its server when
    // `block` (keeping the local networks when `lanAccess`), and starts the core. Its pid.
    uint StartCore(const QString &config, bool block, bool lanAccess);
    // Stops the core and takes the route away; the block stays closed when `keepBlock`,
    // otherwise it goes.
    void StopCore(bool keepBlock);
    // Every program's traffic into the running core's transparent inbound.
    void Divert();
    void Undivert();
    // Whether the core's own traffic is marked: its packets to the server were counted as
    // marked and none unmarked.
    bool Verify();
    // Nothing leaves but loopback, DHCP, neighbour discovery and (with `lanAccess`) the LAN.
    void Block(bool lanAccess);
    void Unblock();
    // Everything the helper holds goes: core, route, block.
    void Restore();
    // "blocked", "diverted", "coreRunning" (bool), "corePid" (uint), "divertSetupUs" and
    // "divertRemovalUs" (the last route's set-up and removal in process); to the owner's
    // user also "coreFailure" (string).
    QVariantMap State();

signals:
    void Changed();

private:
    bool authorise();
    void refuse(const QString &name, const QString &text);
    // The marks and the table, chosen once; false (refused) when the rules cannot be read.
    bool ensureNumbers();
    bool applyBlock(bool lanAccess, bool withServer);
    // The whole-system route and its rule go (timed), when they are there.
    void removeRoute();
    void removeTable(const char *table);
    void stopCore(bool keepBlock);
    void onOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);
    void scheduleIdleExit();

    QDBusConnection _bus;
    Options _options;
    Authority _authority;
    Firewall _firewall;
    PolicyRoutes _routes;
    CoreRunner _core;
    std::optional<PolicyRoutes::Numbers> _numbers;
    std::optional<CoreConfigCheck::Checked> _running; // the checked configuration of the running core
    QString _owner;       // bus name
    std::optional<NftRules::Cgroup> _own; // the owner's cgroup, when it holds the client alone
    uint _ownerUid = 0;
    bool _blocked = false;
    bool _blockLan = true;
    bool _diverted = false;
    qint64 _divertSetupUs = 0;
    qint64 _divertRemovalUs = 0;
    struct Authorised
    {
        QDeadlineTimer until;
        uint uid = 0;
    };
    QHash<QString, Authorised> _authorised; // bus names polkit allowed: until when, and their user
    QTimer _idle;
};
