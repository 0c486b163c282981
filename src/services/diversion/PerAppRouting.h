#pragma once

#include <QCoroTask>
#include <QStringList>

class StorageService;

// Per-application routing over the list stored under "split_tunneling_apps" (which only an
// earlier installation can have written). It changes nothing on the system yet: no
// command, route, firewall or proxy setting; the traffic split comes from the routing
// modes of the core's configuration. Each operation logs what it would do. Never throws.
class PerAppRouting
{
public:
    explicit PerAppRouting(StorageService &storage) : _storage(storage) {}

    QCoro::Task<QStringList> apps();
    QCoro::Task<bool> apply();
    QCoro::Task<bool> remove();

private:
    StorageService &_storage;
};
