#pragma once

#include <QObject>
#include <QString>

class QApplication;
class SettingsService;
class SystemColorScheme;

// Puts the look the user chose in force: "light", "dark", or "system" (the desktop's
// colour scheme, followed while the client runs). On every change of the look it makes
// the palette active, gives the application its palette and style sheet, sends
// `Looks::themeChange()` to every widget and styles the windows' frames. Before the first
// window: construct it with the stored choice, so that the first frame has the right look.
class ThemeController : public QObject
{
    Q_OBJECT

public:
    ThemeController(QApplication &app, SystemColorScheme &system, const QString &choice, QObject *parent = nullptr);

    const QString &choice() const { return _choice; }
    bool isDark() const { return _dark; }

    void setChoice(const QString &choice);
    // From now on the choice is the one `settings` hold.
    void follow(SettingsService &settings);

signals:
    void changed(); // after the look changed, every widget told

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool wantsDark() const;
    void apply(bool force);

    QApplication &_app;
    SystemColorScheme &_system;
    QString _choice;
    bool _dark = false;
};
