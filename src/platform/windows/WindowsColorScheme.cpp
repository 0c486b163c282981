/*
 * Caches the user's light or dark app setting from the registry and keeps it current. The object
 * is its own native event filter: a matching broadcast queues a fresh read, and changed() follows
 * only when the result differs from the cached value. Title bars are styled separately, window by
 * window, when a caller asks for it.
 */
#include "platform/windows/WindowsColorScheme.h"

#include <windows.h>

#include <dwmapi.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSettings>

#include "utils/Logger.h"

namespace {
// DWMWA_USE_IMMERSIVE_DARK_MODE: 20 since Windows 10 20H1 (19 before it, undocumented).
constexpr DWORD immersiveDarkMode = 20;
constexpr DWORD immersiveDarkModeBefore20H1 = 19;
} // namespace

WindowsColorScheme::WindowsColorScheme(QObject *parent)
    : SystemColorScheme(parent)
    , _scheme(read())
{
    // Without an application object there is nothing to install on; the flag then stays false and
    // the destructor removes nothing.
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        _installed = true;
    }
    Logger::info(QStringLiteral("Colour scheme: %1 (registry)").arg(nameOf(_scheme)));
}

WindowsColorScheme::~WindowsColorScheme()
{
    if (_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

SystemColorScheme::Scheme WindowsColorScheme::read()
{
    const QSettings personalize(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
                                QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    // A missing value must be told apart from 0, since toInt() on it would also give 0 and read as
    // dark.
    if (!value.isValid())
        return Scheme::unknown; // before Windows 10 1809: light
    return value.toInt() == 0 ? Scheme::dark : Scheme::light;
}

void WindowsColorScheme::styleFrame(quintptr window, bool dark)
{
    // DWM expects a four-byte BOOL, and sizeof(value) below has to match it; a C++ bool would be
    // too short.
    const BOOL value = dark ? TRUE : FALSE;
    const HWND handle = reinterpret_cast<HWND>(window);
    if (FAILED(DwmSetWindowAttribute(handle, immersiveDarkMode, &value, sizeof(value))))
        DwmSetWindowAttribute(handle, immersiveDarkModeBefore20H1, &value, sizeof(value));
}

bool WindowsColorScheme::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "windows_generic_MSG")
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message != WM_SETTINGCHANGE || !msg->lParam)
        return false;
    if (lstrcmpW(reinterpret_cast<LPCWSTR>(msg->lParam), L"ImmersiveColorSet") != 0)
        return false;
    // Every top-level window of ours hears it: read once, after the current message.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // With three top-level windows three calls are queued: the first stores the new
            // scheme, the other two find it equal and emit nothing.
            const Scheme now = read();
            if (now == _scheme)
                return;
            _scheme = now;
            Logger::info(QStringLiteral("Colour scheme: %1 (registry)").arg(nameOf(now)));
            emit changed();
        },
        Qt::QueuedConnection);
    // False lets the message go on to Qt and the other filters.
    return false;
}
