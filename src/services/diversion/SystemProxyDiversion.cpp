#include "services/diversion/SystemProxyDiversion.h"

SystemProxyDiversion::SystemProxyDiversion(SystemProxy &proxy, CoreProcessControl &control, const QString &backupPath,
                                           QObject *parent)
    : Diversion(parent)
    , _switch(proxy, control, backupPath.isEmpty() ? ProxySwitch::defaultFilePath() : backupPath)
{
    connect(&_switch, &ProxySwitch::restoreAbandoned, this, &Diversion::restoreAbandoned);
}
