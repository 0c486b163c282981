#pragma once

#include <QList>
#include <QtGlobal>

// Free TCP ports on 127.0.0.1, all held at once while they are chosen so that none repeats;
// empty when not all of them could be had. A port may of course be taken again before its
// user binds it: the core's own bind says so.
namespace FreePorts {
QList<quint16> onLoopback(qsizetype count);
}
