#pragma once

#include <QAbstractNativeEventFilter>

#include "platform/SystemColorScheme.h"

// The apps' colour scheme Windows 10 and later keep in
// HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize (`AppsUseLightTheme`,
// 0: dark), read again when a WM_SETTINGCHANGE for "ImmersiveColorSet" reaches one of the
// client's top-level windows (the hidden broadcast window among them). Title bars follow
// through DWM's immersive dark mode.
class WindowsColorScheme : public SystemColorScheme, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit WindowsColorScheme(QObject *parent = nullptr);
    ~WindowsColorScheme() override;

    Scheme scheme() const override { return _scheme; }
    void styleFrame(quintptr window, bool dark) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    static Scheme read();

private:
    Scheme _scheme = Scheme::unknown;
    bool _installed = false;
};
