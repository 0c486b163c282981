#pragma once

#include <chrono>

#include <QCoroTask>
#include <QHostAddress>
#include <QString>

// A host name to an address without blocking the event loop (the system's resolver, as
// QHostInfo asks it). A literal address is its own answer.
namespace HostLookup {
// The first address, IPv4 before IPv6; a null address when none came within `timeout`.
QCoro::Task<QHostAddress> first(QString host, std::chrono::milliseconds timeout);
}
