/*
 * Three triggers (a new choice, a change in the settings, a change of the desktop's scheme) end in
 * apply(), which works out light or dark and stops early when that is already in force. Otherwise
 * the palette is switched first, then the application's style, then the existing widgets are told,
 * and changed() comes last, so its listeners find the new look complete. Windows shown later get
 * their frame from the event filter.
 */
#include "ui/theme/ThemeController.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "platform/SystemColorScheme.h"
#include "services/SettingsService.h"
#include "ui/theme/AppTheme.h"
#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "utils/Logger.h"

ThemeController::ThemeController(QApplication &app, SystemColorScheme &system, const QString &choice, QObject *parent)
    : QObject(parent)
    , _app(app)
    , _system(system)
    , _choice(choice)
{
    connect(&_system, &SystemColorScheme::changed, this, [this] { apply(false); });
    // Windows shown later (dialogs, the forced-update window) get their frame styled.
    _app.installEventFilter(this);
    // Forced because `_dark` starts as false: a light result would otherwise count as unchanged,
    // and the palette and style sheet would not be put in force.
    apply(true);
}

void ThemeController::setChoice(const QString &choice)
{
    if (choice == _choice)
        return;
    _choice = choice;
    apply(false);
}

void ThemeController::follow(SettingsService &settings)
{
    connect(&settings, &SettingsService::changed, this, [this, &settings] { setChoice(settings.settings().theme()); });
    setChoice(settings.settings().theme());
}

bool ThemeController::wantsDark() const
{
    if (_choice == u"dark")
        return true;
    if (_choice == u"light")
        return false;
    // "system", and whatever else a later version may have stored
    return _system.scheme() == SystemColorScheme::Scheme::dark;
}

void ThemeController::apply(bool force)
{
    const bool dark = wantsDark();
    // On a dark desktop, going from "system" to "dark" ends here: the choice is stored, but
    // nothing is restyled and changed() is not emitted.
    if (!force && dark == _dark)
        return;
    _dark = dark;
    VpnColors::setActive(dark ? VpnPalette::darkLook() : VpnPalette::lightLook());
    AppTheme::apply(_app);
    if (force)
        return; // no widget yet
    Logger::info(QStringLiteral("Theme applied: ") + (dark ? QStringLiteral("dark") : QStringLiteral("light")));
    // A screen may build parts of itself again on the change, and delete the old ones.
    QList<QPointer<QWidget>> widgets;
    for (QWidget *widget : QApplication::allWidgets())
        widgets.append(widget);
    for (const QPointer<QWidget> &widget : widgets) {
        if (!widget)
            continue;
        QEvent change(Looks::themeChange());
        QCoreApplication::sendEvent(widget, &change);
        // winId() would create a native window for a widget that has none yet; such a window gets
        // its frame styled at its Show event instead.
        if (widget->isWindow() && widget->testAttribute(Qt::WA_WState_Created))
            _system.styleFrame(quintptr(widget->winId()), dark);
        widget->update();
    }
    emit changed();
}

bool ThemeController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow())
            _system.styleFrame(quintptr(widget->winId()), _dark);
    }
    return QObject::eventFilter(watched, event);
}
