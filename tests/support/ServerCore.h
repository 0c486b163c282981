#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include "support/Await.h"
#include "utils/JsonFields.h"
#include "utils/TcpProbe.h"

// What a test with a real client core needs in its work folder: GNOME's proxy settings
// in a keyfile under it and the application log in it, with the folder as the current one.
// The client core is v2ray, found where the client looks: beside the test program
// (assets/xray/xray, linked there by the build).
inline bool prepareCoreEnvironment(const QString &folder)
{
    qputenv("XDG_CONFIG_HOME", QDir(folder).filePath("config").toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("LOCALAPPDATA", folder.toUtf8());
    return QDir::setCurrent(folder);
}

// A second core (Debian's v2ray) acting as the VLESS server on loopback, with an access
// log that shows what reached it through the tunnel. Its clients are the user ids given.
class ServerCore
{
public:
    ServerCore(QString folder, QStringList userIds) : _folder(std::move(folder)), _userIds(std::move(userIds)) {}
    ~ServerCore() { stop(); }

    // A second start after stop() listens on the same port again.
    bool start()
    {
        if (_port == 0) {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            _port = probe.serverPort();
        }
        Json clients = Json::array();
        for (const QString &id : _userIds)
            clients.push_back({{"id", id.toStdString()}});
        const Json config = {
            {"log", {{"loglevel", "warning"}, {"access", accessLogPath().toStdString()}}},
            {"inbounds", Json::array({{{"listen", "127.0.0.1"}, {"port", _port}, {"protocol", "vless"},
                                       {"settings", {{"clients", clients}, {"decryption", "none"}}},
                                       {"streamSettings", {{"network", "tcp"}, {"security", "none"}}}}})},
            {"outbounds", Json::array({{{"protocol", "freedom"}}})},
        };
        QFile file(QDir(_folder).filePath("server-core.json"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(JsonFields::toIndentedText(config));
        file.close();
        _process.start("v2ray", {"-c", file.fileName()});
        if (!_process.waitForStarted())
            return false;
        for (int i = 0; i < 100; ++i) {
            if (await(TcpProbe::canConnect("127.0.0.1", _port, std::chrono::milliseconds(100))))
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    // The core process, to freeze it (SIGSTOP) as a server that hangs.
    qint64 processId() const { return _process.processId(); }

    void stop()
    {
        if (_process.state() == QProcess::NotRunning)
            return;
        _process.terminate();
        _process.waitForFinished();
    }

    // A share link to this server for the n-th user id.
    QString link(int user, const QString &name) const
    {
        return QStringLiteral("vless://%1@127.0.0.1:%2?security=none&type=tcp#%3").arg(_userIds[user]).arg(_port).arg(name);
    }

    quint16 port() const { return _port; }

    QString accessLogPath() const { return QDir(_folder).filePath("server-access.log"); }
    QByteArray accessLog() const
    {
        QFile file(accessLogPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString _folder;
    QStringList _userIds;
    quint16 _port = 0;
    QProcess _process;
};
