#pragma once

#include <QCoroTask>
#include <QStringList>

class StorageService;

// Per-application rules over the list stored under "split_tunneling_apps" (which only an
// earlier installation can have written). They change nothing on the system: no command,
// route, firewall or proxy setting; the traffic split comes from the routing modes of the
// core's configuration. Each operation logs what it would do. Never throws.
class SplitTunnelingService
{
public:
    explicit SplitTunnelingService(StorageService &storage) : _storage(storage) {}

    QCoro::Task<QStringList> getApps();
    QCoro::Task<bool> applyRules();
    QCoro::Task<bool> removeRules();
    bool _createRoutingRule(const QString &app);
    bool _deleteRoutingRule(const QString &app);

private:
    StorageService &_storage;
};
