/*
 * Keeps the desktop entry that starts the program at login. The entry file is the whole state:
 * enabling writes it, disabling deletes it, and isEnabled() reads it afresh on each call, so an
 * edit made by the desktop or the user is seen. The constructor fills in the path and program that
 * the caller left empty.
 */
#include "platform/linux/LinuxAutoStart.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "utils/Logger.h"

LinuxAutoStart::LinuxAutoStart(QString entryPath, QString program)
    : _entryPath(std::move(entryPath))
    , _program(std::move(program))
{
    if (_entryPath.isEmpty())
        _entryPath = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                         .filePath(QStringLiteral("autostart/vexlora.desktop"));
    if (_program.isEmpty())
        _program = QCoreApplication::applicationFilePath();
}

QString LinuxAutoStart::execValue(const QString &program)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool needsQuotes = std::any_of(program.cbegin(), program.cend(), [](QChar c) { return reserved.contains(c); });
    if (!needsQuotes)
        return program;
    // For example, /opt/a b/$x becomes "/opt/a b/\\$x": the loop puts one backslash before the
    // dollar sign, the replace below doubles it, and the quotes go on last so that they stay
    // unescaped.
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    // Inside a desktop entry's string value a backslash is itself escaped once more.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

bool LinuxAutoStart::isEnabled() const
{
    QFile entry(_entryPath);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // A missing file already counted as off; one that is present counts as on unless one of these
    // two lines turns it off.
    while (!entry.atEnd()) {
        const QByteArray line = entry.readLine().trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

bool LinuxAutoStart::setEnabled(bool enabled)
{
    if (!enabled) {
        // An entry that is already gone is a success, so disabling twice does no harm.
        if (QFile::exists(_entryPath) && !QFile::remove(_entryPath)) {
            Logger::error(QStringLiteral("Автозапуск: не удалось удалить ") + _entryPath);
            return false;
        }
        Logger::info(QStringLiteral("Автозапуск выключен"));
        return true;
    }
    QDir().mkpath(QFileInfo(_entryPath).path());
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed write leaves
    // the previous entry whole.
    QSaveFile entry(_entryPath);
    // Both values go into one arg() call, which substitutes in a single pass: a "%2" inside the
    // program's path is not taken for a placeholder.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Vexlora\n"
                                        "Comment=Vexlora VPN client\n"
                                        "Exec=%1 %2\n"
                                        "Icon=vexlora\n"
                                        "Terminal=false\n"
                                        "StartupWMClass=Vexlora\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execValue(_program), QLatin1String(minimizedArgument));
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Text) || entry.write(text.toUtf8()) < 0 || !entry.commit()) {
        Logger::error(QStringLiteral("Автозапуск: не удалось записать ") + _entryPath + QStringLiteral(": ") + entry.errorString());
        return false;
    }
    Logger::info(QStringLiteral("Автозапуск включён: ") + _entryPath);
    return true;
}
