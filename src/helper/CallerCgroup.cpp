/*
 * Finds the caller's cgroup through /proc and gives it only when each process listed in it is the
 * caller or descends from it. The path comes from the caller's own cgroup file, the place to look
 * it up from the mount table, and parent links are then followed for each member. Any doubt on the
 * way gives no match.
 */
#include "helper/CallerCgroup.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {
// An unreadable file gives an empty array, which the parsers here treat as having no entries.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where cgroup v2 is mounted, as a path under /sys/fs/cgroup ("" or "unified").
std::optional<QString> mountUnderSysFs()
{
    for (const QByteArray &line : readAll(QStringLiteral("/proc/self/mountinfo")).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields before the "-" varies, so the file system type is found
        // from the dash; the mount point is always the fifth field.
        const qsizetype dash = fields.indexOf("-");
        if (dash < 0 || dash + 1 >= fields.size() || fields[dash + 1] != "cgroup2" || fields.size() < 5)
            continue;
        const QString mount = QString::fromUtf8(fields[4]);
        if (mount == u"/sys/fs/cgroup")
            return QString();
        if (mount.startsWith(QLatin1String("/sys/fs/cgroup/")))
            return mount.mid(15);
    }
    return std::nullopt;
}

pid_t parentOf(pid_t pid)
{
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses.
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    // Skips ") ", leaving the state first and the parent second: "42 (a) b) S 7" gives 7.
    const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
    return rest.size() > 1 ? pid_t(rest[1].toInt()) : 0;
}

bool descendsFrom(pid_t pid, pid_t ancestor)
{
    // Ends at pid 1, or at 0 when a process has gone; the bound stops a chain that changes while
    // it is read.
    for (int hops = 0; pid > 1 && hops < 64; ++hops) {
        if (pid == ancestor)
            return true;
        pid = parentOf(pid);
    }
    return false;
}
} // namespace

std::optional<CallerCgroup::Match> CallerCgroup::of(pid_t caller)
{
    QString path;
    for (const QByteArray &line : readAll(QStringLiteral("/proc/%1/cgroup").arg(caller)).split('\n')) {
        if (line.startsWith("0::"))
            path = QString::fromUtf8(line.mid(3)).trimmed();
    }
    // Only names nft can be given as they are; the root cgroup is everyone's.
    static const QRegularExpression plain(QStringLiteral("^(/[A-Za-z0-9._@:-]+)+$"));
    const std::optional<QString> mount = mountUnderSysFs();
    if (!mount || !plain.match(path).hasMatch())
        return std::nullopt;
    const QString directory = QDir(QStringLiteral("/sys/fs/cgroup/") + *mount).filePath(path.mid(1));
    const QList<QByteArray> members = readAll(directory + QStringLiteral("/cgroup.procs")).split('\n');
    for (const QByteArray &member : members) {
        if (!member.isEmpty() && !descendsFrom(pid_t(member.toInt()), caller))
            return std::nullopt;
    }
    Match match;
    // "/user.slice/app.scope" becomes "user.slice/app.scope", or "unified/user.slice/app.scope"
    // under a "unified" mount; its level is 2 in both cases.
    match.path = mount->isEmpty() ? path.mid(1) : *mount + path;
    match.level = int(path.count(u'/'));
    return match;
}
