#pragma once

#include <optional>
#include <tuple>

#include <QString>

// Which core the client runs and its version, from the first line it prints when asked
// ("Xray 26.3.27 (Xray, Penetrates Everything.) …", "V2Ray 4.34.0 (user) …").
struct CoreVersion
{
    QString name; // "Xray", "V2Ray"
    int major = 0;
    int minor = 0;
    int patch = 0;

    // None when the text names no core and version.
    static std::optional<CoreVersion> fromOutput(const QString &output);

    bool isXray() const { return name.compare(QLatin1String("Xray"), Qt::CaseInsensitive) == 0; }
    // REALITY servers refuse cores older than this by default (their minClientVer).
    static CoreVersion realityMinimum() { return {QStringLiteral("Xray"), 26, 3, 27}; }
    bool isOlderThan(const CoreVersion &other) const
    {
        return std::tie(major, minor, patch) < std::tie(other.major, other.minor, other.patch);
    }
    QString number() const { return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch); }
    QString text() const { return name + u' ' + number(); }
    // Whether this core can carry a server with this transport and security.
    bool supports(const QString &network, const QString &security) const;
};
#include <QMetaType>
Q_DECLARE_METATYPE(CoreVersion)
