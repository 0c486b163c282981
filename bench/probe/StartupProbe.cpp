#include "StartupProbe.h"

#include <cstdio>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace {
void say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
} // namespace

StartupProbe::StartupProbe(const QString &spec)
{
    for (const QString &part : spec.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.section(u'=', 0, 0);
        const QString value = part.section(u'=', 1);
        if (name == QLatin1String("screen"))
            _screen = value;
        else if (name == QLatin1String("count"))
            _count = value;
        else if (name == QLatin1String("idle"))
            _idleMs = value.toInt();
        else if (name == QLatin1String("smaps"))
            _smapsCopy = value;
    }
    QCoreApplication::instance()->installEventFilter(this);
}

bool StartupProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || (_windowSeen && _screenSeen) || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // Painting and the flush to the window happen in one pass of the event loop; the
    // line goes out on the next one, once the frame is on its way to the display.
    if (!_windowSeen && widget->isWindow()) {
        _windowSeen = true;
        QTimer::singleShot(0, this, [] { say("window"); });
    }
    if (!_screenSeen && widget->inherits(_screen.toLatin1().constData())) {
        _screenSeen = true;
        QTimer::singleShot(0, this, [this] {
            say("screen");
            if (_idleMs >= 0)
                QTimer::singleShot(_idleMs, this, &StartupProbe::reportIdle);
        });
    }
    return false;
}

void StartupProbe::reportIdle() const
{
    const QWidgetList widgets = QApplication::allWidgets();
    const QByteArray countClass = _count.toLatin1();
    qsizetype counted = 0;
    for (const QWidget *widget : widgets)
        counted += widget->inherits(countClass.constData()) ? 1 : 0;
    // For a look at where the memory went: the mappings as they are now.
    if (!_smapsCopy.isEmpty()) {
        QFile maps(QStringLiteral("/proc/self/smaps"));
        QFile copy(_smapsCopy);
        if (maps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
            copy.write(maps.readAll()); // proc files read as empty to a size-based copy
    }
    say("idle " + QByteArray::number(residentKb()) + ' ' + QByteArray::number(widgets.size()) + ' ' +
        QByteArray::number(counted));
}
