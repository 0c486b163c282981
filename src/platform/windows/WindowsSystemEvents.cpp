/*
 * Announces a resume from sleep through the resumed signal, and starts the network watching when
 * installed. install() may be called again, since _installed keeps the filter from being added
 * twice. The destructor removes the filter only while the application object still exists.
 */
#include "platform/windows/WindowsSystemEvents.h"

#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "utils/Logger.h"

WindowsSystemEvents::~WindowsSystemEvents()
{
    if (_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowsSystemEvents::install()
{
    if (!_installed && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        _installed = true;
    }
    return watchNetworkInformation() && _installed;
}

bool WindowsSystemEvents::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "windows_generic_MSG")
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    // Every top-level window of ours receives the broadcast: one resume is announced once,
    // after the current message.
    if (msg->message == WM_POWERBROADCAST && msg->wParam == PBT_APMRESUMEAUTOMATIC) {
        const DWORD now = GetTickCount();
        // Zero stands for no resume announced yet. The unsigned difference holds when the tick
        // count wraps after about 49.7 days: from 4294967000 to 200 it is 496, still within the
        // 1000 ms.
        if (_lastResume == 0 || now - _lastResume > 1000) {
            _lastResume = now;
            Logger::info(QStringLiteral("System events: resumed from sleep"));
            QMetaObject::invokeMethod(this, &SystemEvents::resumed, Qt::QueuedConnection);
        }
    }
    return false;
}
