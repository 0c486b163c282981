// Leaves in the current Windows user's stores what a signed-in client leaves there: the
// access key in the credential store, the server list, and settings that connect at start
// to the first server, so that the client started next signs in with the key, measures the
// servers and connects by itself.
//   client_seed seed KEY SHARE_LINK...   client_seed clear
//   client_seed manual                   auto-connect off, the rest as it is
//   client_seed customise                the look dark, the language English, a routing rule
//   client_seed look THEME LANGUAGE      the look and the language, the rest as it is
//   client_seed show                     what a user set and the device id (hashed), and
//                                        whether an access key is stored (never the key)
#include <cstdio>

#include <QCoreApplication>
#include <QCryptographicHash>

#include "models/AppSettings.h"
#include "models/ServerModel.h"
#include "services/StorageService.h"
#include "support/Await.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vexlora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vexlora"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    StorageService storage(StorageService::openKeyValueStore(), CredentialStore(QStringLiteral("Vexlora")));
    if (args.size() >= 3 && args[0] == QLatin1String("seed")) {
        await(storage.saveShortUuid(args[1]));
        QList<ServerModel> servers;
        for (const QString &link : args.mid(2))
            servers << ServerModel::fromVlessLink(link);
        await(storage.saveServers(servers));
        await(storage.saveSettings(
            AppSettings().copyWith({.autoConnect = true, .lastConnectedServerId = servers.first().id()})));
        return 0;
    }
    if (args.size() == 1 && args[0] == QLatin1String("manual")) {
        const AppSettings settings = storage.getSettings();
        await(storage.saveSettings(settings.copyWith({.autoConnect = false})));
        return 0;
    }
    if (args.size() == 1 && args[0] == QLatin1String("customise")) {
        const AppSettings settings = storage.getSettings();
        await(storage.saveSettings(settings.copyWith(
            {.customRules = QList<CustomRouteRule>{{CustomRuleType::domain, CustomRuleAction::direct, QStringLiteral("example.org")}},
             .language = QStringLiteral("en"),
             .theme = QStringLiteral("dark")})));
        return 0;
    }
    if (args.size() == 3 && args[0] == QLatin1String("look")) {
        const AppSettings settings = storage.getSettings();
        await(storage.saveSettings(settings.copyWith({.language = args[2], .theme = args[1]})));
        return 0;
    }
    if (args.size() == 1 && args[0] == QLatin1String("show")) {
        const AppSettings settings = storage.getSettings();
        const QByteArray device = storage.keyValueStore().value(StorageService::keyDeviceHwid).toString().toUtf8();
        const bool keyStored = await(storage.getShortUuid()).has_value();
        std::printf("theme %s, language %s, rules %lld, device %s, key %s\n", qPrintable(settings.theme()),
                    qPrintable(settings.language()), qlonglong(settings.customRules().size()),
                    device.isEmpty() ? "none" : QCryptographicHash::hash(device, QCryptographicHash::Sha256).toHex().left(12).constData(),
                    keyStored ? "stored" : "none");
        return 0;
    }
    if (args.size() == 1 && args[0] == QLatin1String("clear")) {
        await(storage.deleteShortUuid());
        await(storage.clearAll());
        storage.keyValueStore().clear();
        return 0;
    }
    std::fprintf(stderr, "usage: client_seed seed KEY SHARE_LINK... | manual | customise | look THEME LANGUAGE | show | clear\n");
    return 2;
}
