#pragma once

#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

class QLocalSocket;

// One client per user session. The first start listens on a local socket in a place of
// the user's own (platform/InstanceName); a later start hands its wish to it and leaves.
// A socket left behind by a run that crashed is taken over. Starts claim the name one at a
// time (a lock file beside the socket), and both ends talk only to a peer of the same user
// (platform/LocalPeer): another user's listener never receives a request, and a start
// that meets one runs on (and says why) rather than leaving.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // What a later start asks of the running client.
    static inline const QByteArray showWindow = QByteArrayLiteral("show");
    static inline const QByteArray nothing = QByteArrayLiteral("ping"); // a start to the tray
    static inline const QByteArray quit = QByteArrayLiteral("quit");    // `vexlora --quit`
    static inline const QByteArray updated = QByteArrayLiteral("updated"); // `vexlora --updated`
    // A package upgrade has put a new version in place (the .deb's postinst, as the user):
    // the running client says so and restarts on the user's word.
    static constexpr const char *updatedArgument = "--updated";
    // The start a restart after an update makes: it connects again if the client was connected.
    static constexpr const char *reconnectArgument = "--reconnect";
    static constexpr const char *quitArgument = "--quit";
    // With `--quit`: the exit code says how the client ran (an installer starts it again so).
    static constexpr const char *reportArgument = "--report";

    // How the client that was asked to quit had been running.
    enum class QuitOutcome {
        failed,       // it did not confirm its way out
        nothingRan,
        quitShown,    // its window was on screen (or an earlier version did not say)
        quitInTray,   // it ran in the tray, its window hidden
    };
    // The exit codes of `vexlora --quit --report`; plain `--quit` exits 0 or 1 only.
    static int reportExitCode(QuitOutcome outcome);

    explicit SingleInstance(QString name, QObject *parent = nullptr);

    // At start-up, before anything else runs (it waits up to a second): true when this
    // process is now the one client and listens; false when a running client took
    // `request`, and this start should end.
    bool claim(const QByteArray &request);

    // Asks the running client to end and waits (up to `timeoutMs`) until it has taken its
    // way out (the core stopped and the user's proxy back) and is about to end. True when
    // it did, or when no client runs.
    bool askToQuit(int timeoutMs) const;
    QuitOutcome askToQuitAndReport(int timeoutMs) const;

    // Whether the window is on screen, told with the quit answer (set when a quit is asked).
    void setWindowShownAtQuit(bool shown) { _windowShownAtQuit = shown; }
    // The way out has finished: the starts that asked for it are told so.
    void quitFinished();
    // Tells the running client `request` and leaves it at that; false when none runs.
    bool tell(const QByteArray &request) const;
    // Stops listening: the start that follows (a restart) takes the name at once.
    void release();

signals:
    // A later start asked for the window.
    void showRequested();
    // A later start asked the client to end (an uninstaller, a script); quitFinished()
    // answers it once the way out is done.
    void quitRequested();
    // A new version of the program was installed under the running one.
    void updateInstalled();

private:
    enum class HandOver { taken, nobody, foreign };
    HandOver handOver(const QByteArray &request) const;
    void serve();

    QString _name;
    QLocalServer _server;
    QList<QPointer<QLocalSocket>> _waitingForQuit;
    bool _windowShownAtQuit = true;
};
