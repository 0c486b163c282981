#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

// Watches a Qt Widgets program from inside and tells its parent on stdout, one line each:
//   "window"                 the first paint of any top-level window is done (flushed),
//   "screen"                 the first paint of a widget of class `screen` is done,
//   "idle <rss kB> <widgets> <count>"  `idle` ms after that: the resident set, the number
//                            of widgets, and how many of them are of class `count`.
// Loaded into the client and into a bare window alike, so both carry the same probe.
class StartupProbe : public QObject
{
    Q_OBJECT
public:
    // `spec`: "screen=<class>;idle=<ms>;count=<class>", every part optional.
    explicit StartupProbe(const QString &spec);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reportIdle() const;

    QString _screen = QStringLiteral("QWidget");
    QString _count = QStringLiteral("QWidget");
    int _idleMs = -1;
    QString _smapsCopy; // where to copy /proc/self/smaps at the idle report, if anywhere
    bool _windowSeen = false;
    bool _screenSeen = false;
};
