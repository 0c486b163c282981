/*
 * Folds Qt's reachability and transport medium signals into the one networkChanged().
 */
#include "platform/SystemEvents.h"

#include <QNetworkInformation>

#include "utils/Logger.h"

bool SystemEvents::watchNetworkInformation(bool sayWhenMissing)
{
    if (!QNetworkInformation::loadDefaultBackend()) {
        if (sayWhenMissing)
            Logger::warning(QStringLiteral("System events: no network information backend; network changes go unnoticed"));
        return false;
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    // With `this` as context, both connections end with this object; a second call would add
    // another pair and announce each change twice.
    connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { emit networkChanged(); });
    connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { emit networkChanged(); });
    return true;
}
