/*
 * Shows a file in the desktop's file manager. It asks over the session bus first and falls through
 * to xdg-open when there is no bus or the reply is an error.
 */
#include "platform/linux/LinuxFileManager.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QUrl>

#include "utils/LogCategories.h"

// The path is taken by value because it is used again after the first co_await.
QCoro::Task<> LinuxFileManager::revealFile(QString path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
        // The limit is 5000 ms; a timeout arrives as an error message and leads to the fallback.
        const QDBusMessage reply = co_await bus.asyncCall(call, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            co_return;
        qCWarning(lcUi).noquote() << "no file manager answered on the session bus:" << reply.errorMessage();
    }
    co_await _runner.run(QStringLiteral("xdg-open"), {QFileInfo(path).absolutePath()});
}
