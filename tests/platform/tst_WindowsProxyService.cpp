/*
 * Runs WindowsProxyService against a fake command runner, so the real registry is never touched. A
 * test gives the runner a handler that answers by command line, passes the runner to a service,
 * awaits an operation, then compares the result, the recorded command lines and the log. The
 * command constants serve twice: handlers match on them and the tests expect them. The runner is
 * shared by the whole class and replaced before each test, so nothing recorded or answered carries
 * over.
 */
#include <QTemporaryDir>
#include <QTest>

#include "platform/windows/WindowsProxyService.h"
#include "support/AppLog.h"
#include "support/Await.h"
#include "support/FakeCommandRunner.h"
#include "utils/Logger.h"

namespace {
const QString key = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
const QString server = QStringLiteral("http=127.0.0.1:10809;https=127.0.0.1:10809;socks=127.0.0.1:10808");

// Puts the program name in front, because the runner records program and arguments as one list.
// Lists are compared whole, so the order of the arguments counts as well. The value name thus sits
// at index 4: reg, verb, key, /v, name.
QStringList reg(std::initializer_list<QString> arguments)
{
    return QStringList{"reg"} + QStringList(arguments);
}

// These constants are built at start-up in the order they are written, so key and server have to
// stay above them. /f makes reg overwrite or delete without asking; a prompt would wait for input.
const QStringList enableOn = reg({"add", key, "/v", "ProxyEnable", "/t", "REG_DWORD", "/d", "1", "/f"});
const QStringList setServer = reg({"add", key, "/v", "ProxyServer", "/t", "REG_SZ", "/d", server, "/f"});
const QStringList autoDetectOff = reg({"add", key, "/v", "AutoDetect", "/t", "REG_DWORD", "/d", "0", "/f"});
const QStringList queryEnable = reg({"query", key, "/v", "ProxyEnable"});
const QStringList queryServer = reg({"query", key, "/v", "ProxyServer"});
const QStringList enableOff = reg({"add", key, "/v", "ProxyEnable", "/t", "REG_DWORD", "/d", "0", "/f"});
const QStringList deleteServer = reg({"delete", key, "/v", "ProxyServer", "/f"});
// Built at each call, so it does not depend on notifyScript being initialised before the constants
// of this file.
QStringList notify() { return {"powershell", "-Command", WindowsProxyService::notifyScript}; }

// Laid out as reg prints it: a blank line, the key, then the value indented, with \r\n endings.
// The value has to be found among the other lines.
const QString enabledOutput = QStringLiteral("\r\nHKEY_CURRENT_USER\\...\\Internet Settings\r\n    ProxyEnable    REG_DWORD    0x1\r\n\r\n");
const QString serverOutput = "\r\nHKEY_CURRENT_USER\\...\\Internet Settings\r\n    ProxyServer    REG_SZ    " + server + "\r\n\r\n";

// Answers like a registry that holds the values above.
CommandResult registry(const QStringList &command)
{
    if (command == queryEnable)
        return {0, enabledOutput, {}};
    if (command == queryServer)
        return {0, serverOutput, {}};
    // Writes and the notification get the default result, which the service takes as success.
    return {};
}

} // namespace

class TestWindowsProxyService : public QObject
{
    Q_OBJECT

    QTemporaryDir logFolder;
    // The service works on this very object, not on a copy: a handler swapped after the service
    // was made still takes effect, and the commands can be read back here.
    FakeCommandRunner runner;

private slots:
    void initTestCase() { qputenv("LOCALAPPDATA", logFolder.path().toUtf8()); }
    // Also drops the last test's handler, which may hold references to locals of a function that
    // has returned.
    void init() { runner = FakeCommandRunner(); }

    void enableRunsTheCommandsInOrder()
    {
        runner.handler = registry;
        WindowsProxyService proxy(runner);
        QVERIFY(await(proxy.enableHttpAndSocksProxy()));
        // Three writes, two reads to log what the registry now holds, and the notification last,
        // once the values are in place. Comparing the whole list also shows that nothing else ran.
        QCOMPARE(runner.commands, (QList<QStringList>{enableOn, setServer, autoDetectOff, queryEnable, queryServer, notify()}));
        const QString log = appLog();
        QVERIFY(log.contains("[INFO] Windows Proxy: Включение HTTP+SOCKS прокси (http=127.0.0.1:10809, socks=127.0.0.1:10808)...\n"));
        QVERIFY(log.contains("[INFO] Windows Proxy: ProxyServer (запрошено): \"" + server + "\"\n"));
        QVERIFY(log.contains("[INFO] Windows Proxy: ProxyEnable=true, ProxyServer (в реестре): \"" + server + "\"\n"));
        QVERIFY(log.contains("[INFO] Windows Proxy: Система уведомлена об изменениях\n"));
        QVERIFY(log.contains("[INFO] Windows Proxy: HTTP+SOCKS прокси успешно включен\n"));
    }

    void enableStopsAtAFailedWrite_data()
    {
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<int>("commandsRun");
        QTest::addColumn<QString>("logLine");
        // ProxyEnable is the first command, so its failure leaves 1 recorded. ProxyServer is the
        // second: 2 are recorded, and no third one sets ProxyEnable back.
        QTest::newRow("ProxyEnable") << enableOn << 1 << "Windows Proxy: Ошибка включения прокси: access denied";
        QTest::newRow("ProxyServer, enable not rolled back") << setServer << 2 << "Windows Proxy: Ошибка установки сервера: access denied";
    }

    void enableStopsAtAFailedWrite()
    {
        QFETCH(QStringList, failing);
        QFETCH(int, commandsRun);
        QFETCH(QString, logLine);
        runner.handler = [&](const QStringList &command) {
            return command == failing ? CommandResult{1, {}, "access denied"} : CommandResult{};
        };
        WindowsProxyService proxy(runner);
        QVERIFY(!await(proxy.enableHttpAndSocksProxy()));
        // A run that carried on would record up to six commands, as in
        // enableRunsTheCommandsInOrder.
        QCOMPARE(runner.commands.size(), commandsRun);
        QVERIFY(appLog().contains("[ERROR] " + logLine + "\n"));
    }

    void unreadableResultsAreTolerated()
    {
        // AutoDetect and the read-back failing do not change the result; nor does a
        // notification that cannot run.
        runner.handler = [](const QStringList &command) -> CommandResult {
            // A throw stands for a program that could not be started, unlike one that ran and
            // returned an exit code.
            if (command.first() == "powershell")
                throw CommandError("cannot run powershell");
            // On a string list, contains() matches whole elements, so this fails the AutoDetect
            // write and both queries, while the ProxyEnable and ProxyServer writes succeed.
            return {command.contains("AutoDetect") || command.contains("query") ? 1 : 0, {}, {}};
        };
        WindowsProxyService proxy(runner);
        QVERIFY(await(proxy.enableHttpAndSocksProxy()));
        QVERIFY(appLog().contains("ProxyEnable=false, ProxyServer (в реестре): \"<null>\""));
        QVERIFY(appLog().contains("[WARNING] Windows Proxy: Не удалось уведомить систему: cannot run powershell "
                                  "(изменения применятся после перезапуска приложений)\n"));
    }

    void toolThatCannotRunGivesFalse()
    {
        // Every command throws. The exception must stay inside the service: three calls turn it
        // into false, getCurrentProxy() into an empty optional, and each logs its own message.
        runner.handler = [](const QStringList &) -> CommandResult { throw CommandError("cannot run reg"); };
        WindowsProxyService proxy(runner);
        QVERIFY(!await(proxy.enableHttpAndSocksProxy()));
        QVERIFY(!await(proxy.disableProxy()));
        QVERIFY(!await(proxy.isProxyEnabled()));
        QVERIFY(!await(proxy.getCurrentProxy()));
        const QString log = appLog();
        QVERIFY(log.contains("Windows Proxy: Исключение при включении HTTP+SOCKS прокси: cannot run reg\n"));
        QVERIFY(log.contains("Windows Proxy: Исключение при отключении прокси: cannot run reg\n"));
        QVERIFY(log.contains("Windows Proxy: Ошибка проверки состояния: cannot run reg\n"));
        QVERIFY(log.contains("Windows Proxy: Ошибка получения адреса прокси: cannot run reg\n"));
    }

    void disableSucceedsWithoutAServerValue()
    {
        // Deleting a value that does not exist makes reg fail. Switching off still counts as done,
        // since ProxyEnable is already 0 by then.
        runner.handler = [](const QStringList &command) {
            return command == deleteServer ? CommandResult{1, {}, "value not found"} : CommandResult{};
        };
        WindowsProxyService proxy(runner);
        QVERIFY(await(proxy.disableProxy()));
        QCOMPARE(runner.commands, (QList<QStringList>{enableOff, deleteServer, notify()}));
        QVERIFY(appLog().contains("[INFO] Windows Proxy: Прокси успешно отключен\n"));

        // Without this the three commands of the first call would be counted too, giving 4 instead
        // of 1.
        runner.commands.clear();
        runner.handler = [](const QStringList &command) {
            return command == enableOff ? CommandResult{1, {}, "denied"} : CommandResult{};
        };
        // The flag itself could not be cleared, so the call fails and the server value is left
        // alone: deleteServer never runs.
        QVERIFY(!await(proxy.disableProxy()));
        QCOMPARE(runner.commands.size(), 1);
    }

    void readsTheEnableFlag_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("0x1") << 0 << enabledOutput << true;
        QTest::newRow("0x0") << 0 << "    ProxyEnable    REG_DWORD    0x0\r\n" << false;
        QTest::newRow("decimal 1") << 0 << "    ProxyEnable    REG_DWORD    1\r\n" << true;
        // The output still says 0x1, so only the exit code can make this false.
        QTest::newRow("query failed") << 1 << enabledOutput << false;
    }

    void readsTheEnableFlag()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(bool, enabled);
        runner.handler = [&](const QStringList &) { return CommandResult{exitCode, output, {}}; };
        // The temporary service lives until the end of the full expression, so it outlasts the
        // await.
        QCOMPARE(await(WindowsProxyService(runner).isProxyEnabled()), enabled);
        QCOMPARE(runner.commands, QList<QStringList>{queryEnable});
    }

    void readsTheServerValue_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("value"); // empty: none
        // The line ends in "10808\r\n"; the \r must not become part of the value.
        QTest::newRow("line ends in carriage return") << 0 << serverOutput << server;
        QTest::newRow("other proxy") << 0 << "    ProxyServer    REG_SZ    proxy.corp:3128\r\n" << "proxy.corp:3128";
        QTest::newRow("no match") << 0 << "ERROR: nothing\r\n" << QString();
        QTest::newRow("query failed") << 1 << serverOutput << QString();
    }

    void readsTheServerValue()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, value);
        runner.handler = [&](const QStringList &) { return CommandResult{exitCode, output, {}}; };
        // No value is folded into an empty string, to match the rows that expect none.
        QCOMPARE(await(WindowsProxyService(runner).getCurrentProxy()).value_or(QString()), value);
    }

    void recognisesItsOwnProxy()
    {
        runner.handler = registry;
        QVERIFY(await(WindowsProxyService(runner).isOwnProxyEnabled()));
        // The flag still reads 0x1 and only the server differs, so an enabled proxy alone is not
        // taken for the client's own.
        runner.handler = [](const QStringList &command) {
            return command == queryServer ? CommandResult{0, "    ProxyServer    REG_SZ    proxy.corp:3128\r\n", {}}
                                          : registry(command);
        };
        QVERIFY(!await(WindowsProxyService(runner).isOwnProxyEnabled()));
    }

    void usersOwnValuesComeBackAfterSwitchingOff_data()
    {
        QTest::addColumn<QString>("enable");     // reg's data, empty: the value does not exist
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("autoDetect");
        QTest::addColumn<QList<QStringList>>("restore");
        const auto add = [](const char *name, const char *type, const QString &data) {
            return reg({"add", key, "/v", name, "/t", type, "/d", data, "/f"});
        };
        // The flags are read as 0x1 and written back as 1.
        QTest::newRow("a proxy of the user's") << "0x1" << "corp.example:3128" << "0x1"
            << QList<QStringList>{add("ProxyEnable", "REG_DWORD", "1"), add("ProxyServer", "REG_SZ", "corp.example:3128"),
                                  add("AutoDetect", "REG_DWORD", "1"), notify()};
        // Only the server is written: a flag of 0 and a missing AutoDetect need no command. The
        // notification follows because something was written.
        QTest::newRow("a server kept but switched off") << "0x0" << "corp.example:3128" << ""
            << QList<QStringList>{add("ProxyServer", "REG_SZ", "corp.example:3128"), notify()};
        QTest::newRow("nothing set") << "" << "" << "" << QList<QStringList>{};
        // With both flags at 0 and no server there is nothing to write, and so no notification
        // either.
        QTest::newRow("off, automatic detection off") << "0x0" << "" << "0x0" << QList<QStringList>{};
    }

    void usersOwnValuesComeBackAfterSwitchingOff()
    {
        QFETCH(QString, enable);
        // Hides the file's server constant, so the handler below answers with the row's value.
        QFETCH(QString, server);
        QFETCH(QString, autoDetect);
        QFETCH(QList<QStringList>, restore);
        runner.handler = [&](const QStringList &command) -> CommandResult {
            // value() gives an empty string past the end, so the three-element notification
            // command gets no name and falls through to success.
            const QString name = command.value(4);
            const QString type = name == "ProxyServer" ? "REG_SZ" : "REG_DWORD";
            const QString data = name == "ProxyEnable" ? enable : name == "ProxyServer" ? server : autoDetect;
            // As reg does, a query for a missing value exits with 1; anything that is not a query
            // succeeds.
            if (command.value(1) != "query" || data.isEmpty())
                return {command.value(1) == "query" ? 1 : 0, {}, {}};
            return {0, "\r\nHKEY_CURRENT_USER\\...\r\n    " + name + "    " + type + "    " + data + "\r\n\r\n", {}};
        };
        WindowsProxyService proxy(runner);
        const std::optional<Json> saved = await(proxy.saveState());
        QVERIFY(saved);
        // Drops the queries made by saveState(). The expected lists hold no query, so restoring
        // has to work from the saved state alone.
        runner.commands.clear();
        QVERIFY(await(proxy.restoreState(*saved)));
        QCOMPARE(runner.commands, restore);
    }

    void unreadableSavedValuesAreRefused()
    {
        WindowsProxyService proxy(runner);
        // The type is a number where text belongs. The state is refused before the first command,
        // so the registry is not left half restored.
        QVERIFY(!await(proxy.restoreState(Json{{"ProxyServer", {{"type", 5}}}})));
        QVERIFY(runner.commands.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWindowsProxyService)
#include "tst_WindowsProxyService.moc"
