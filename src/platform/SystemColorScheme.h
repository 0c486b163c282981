#pragma once

#include <QObject>

// The desktop's colour scheme, as the user chose it there: read at once (it is known
// before the first window shows) and announced with `changed()` when it changes while the
// client runs. One implementation per OS; each delivers its signal on the event loop.
class SystemColorScheme : public QObject
{
    Q_OBJECT

public:
    enum class Scheme { unknown, light, dark };

    using QObject::QObject;
    ~SystemColorScheme() override = default;

    virtual Scheme scheme() const = 0;
    // For the log: "dark", "light" or "unknown".
    static QString nameOf(Scheme scheme)
    {
        return scheme == Scheme::dark ? QStringLiteral("dark") : scheme == Scheme::light ? QStringLiteral("light")
                                                                                          : QStringLiteral("unknown");
    }
    // Gives a top-level window's frame (its title bar) the look of the client's theme,
    // where the window system leaves that to the program. `window` is its native id.
    virtual void styleFrame(quintptr window, bool dark) { Q_UNUSED(window) Q_UNUSED(dark) }

signals:
    void changed();
};
