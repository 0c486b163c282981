// A second client process for the storage tests: "write" stores one of everything,
// "read" prints what it finds in the same form, "clear" removes the access key.
#include <QCoreApplication>
#include <QCoroTask>
#include <QTextStream>

#include "support/Await.h"
#include "services/StorageService.h"
#include "utils/HwidProvider.h"
#include "utils/JsonFields.h"

namespace {
// Gives five parts, one to a line: servers, user, settings, hardware id and key. An absent user,
// id or key is replaced by a fixed word, so it still takes its line. Both references must outlive
// the task; run() ensures that by awaiting it at once.
QCoro::Task<QString> describe(StorageService &storage, const HwidProvider &hwid)
{
    QStringList servers;
    for (const ServerModel &server : storage.getServers())
        servers << server.toString() + (server.is_favorite() ? "*" : "");
    const auto key = co_await storage.getShortUuid(); // known first, as at start-up
    const auto user = storage.getUserData();
    co_return QStringList{servers.join(u';'), user ? user->toString() + user->username() : QStringLiteral("no user"),
                          storage.getSettings().toString() + storage.getSettings().dnsServer(), hwid.hwid().value_or("none"),
                          key.value_or(QStringLiteral("no key"))}
        .join(u'\n');
}

// Any mode other than "write" or "clear" just prints. "write" also goes on to the print at the
// end, so the writer shows its data in the form a later reader will use, while "clear" returns
// without output.
QCoro::Task<int> run(QString mode)
{
    StorageService &storage = *co_await StorageService::initialize();
    HwidProvider hwid(storage.keyValueStore());
    co_await hwid.init();
    if (mode == u"write") {
        co_await storage.saveServers({ServerModel::fromVlessLink("vless://u1@one.example:443#One").copyWith(true)});
        co_await storage.saveUserData(UserModel::fromJson(
            JsonFields::parse("{\"username\":\"ivan\",\"expiresAt\":\"2030-01-01T00:00:00Z\"}")));
        co_await storage.saveSettings(AppSettings().copyWith({.dnsServer = QStringLiteral("8.8.4.4")}));
        co_await storage.saveShortUuid(QStringLiteral("probe-access-key"));
    } else if (mode == u"clear") {
        co_await storage.clearAll();
        co_return 0;
    }
    QTextStream(stdout) << co_await describe(storage, hwid) << '\n';
    co_return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // value(1) yields an empty string when no argument was given, which then counts as a plain
    // read.
    return await(run(app.arguments().value(1)));
}
