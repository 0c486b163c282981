/*
 * Checks the logger and the choice of its folder. The folder rules are tested on a made-up
 * environment, and the formatting functions on fixed values, so neither touches a file. The
 * remaining tests write through the static Logger to one real file under a temporary folder. They
 * share that file and the logger's state, so their order matters: Qt Test runs them as declared,
 * and the first one counts the lines in a file that must start out absent.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include "utils/LogPaths.h"
#include "utils/Logger.h"

namespace {
using EnvMap = std::map<QString, QString>;

// Builds a lookup that reads from the map instead of the process environment. The map is moved
// into the lambda, so the lookup stays valid after the argument is gone.
LogPaths::Environment environment(EnvMap values)
{
    return [values = std::move(values)](const char *name) -> std::optional<QString> {
        const auto it = values.find(QLatin1String(name));
        // An unset variable gives nullopt, while one set to an empty string gives that string. The
        // rows below depend on this difference.
        if (it == values.end())
            return std::nullopt;
        return it->second;
    };
}

// Splits at each newline, so a file of five finished lines gives six entries, the last one empty.
// A file that cannot be opened gives an empty list.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}
} // namespace

Q_DECLARE_METATYPE(EnvMap)

class TestLogger : public QObject
{
    Q_OBJECT

    QTemporaryDir base;

private slots:
    void initTestCase()
    {
        QVERIFY(base.isValid());
        // Must be set before the first use of Logger, since the log path expected below lies in
        // this folder.
        qputenv("LOCALAPPDATA", base.path().toUtf8());
    }

    void baseFolderOrder_data()
    {
        QTest::addColumn<EnvMap>("env");
        QTest::addColumn<bool>("userDataFolder");
        QTest::addColumn<QString>("expected");
        const EnvMap all{{"LOCALAPPDATA", "/l"}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}, {"TEMP", "/t"}, {"TMP", "/m"}};
        // Copies the full set and removes the named variables, so each row states just what is
        // missing.
        auto without = [&](std::initializer_list<const char *> names) {
            EnvMap env = all;
            for (const char *name : names)
                env.erase(QLatin1String(name));
            return env;
        };
        EnvMap emptyLocal = all;
        emptyLocal["LOCALAPPDATA"] = QString();
        EnvMap emptyTemp = without({"LOCALAPPDATA"});
        emptyTemp["TEMP"] = QString();
        EnvMap relativeData = without({"LOCALAPPDATA"});
        relativeData["XDG_DATA_HOME"] = QStringLiteral("rel");

        QTest::newRow("LOCALAPPDATA first") << all << true << "/l";
        QTest::newRow("windows: empty LOCALAPPDATA gives TEMP") << emptyLocal << false << "/t";
        QTest::newRow("windows: TMP after TEMP") << without({"LOCALAPPDATA", "TEMP"}) << false << "/m";
        // TMP is set to /m here, yet the empty TEMP wins: unlike LOCALAPPDATA, TEMP counts as soon
        // as it exists.
        QTest::newRow("windows: empty TEMP is still taken") << emptyTemp << false << "";
        QTest::newRow("windows: system temp") << EnvMap{} << false << QDir::tempPath();
        QTest::newRow("xdg: data home before TEMP") << emptyLocal << true << "/x";
        // A relative path in XDG_DATA_HOME is skipped, and the search goes on to HOME.
        QTest::newRow("xdg: relative data home ignored") << relativeData << true << "/h/.local/share";
        QTest::newRow("xdg: home's data folder") << without({"LOCALAPPDATA", "XDG_DATA_HOME"}) << true << "/h/.local/share";
        QTest::newRow("xdg: no home gives TEMP") << without({"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"}) << true << "/t";
    }

    void baseFolderOrder()
    {
        QFETCH(EnvMap, env);
        QFETCH(bool, userDataFolder);
        QFETCH(QString, expected);
        QCOMPARE(LogPaths::resolveBaseFolder(environment(env), userDataFolder), expected);
    }

    void timestampShowsMicrosecondsOnlyWhenSet()
    {
        const QDateTime t(QDate(2025, 3, 7), QTime(9, 5, 1, 42));
        // The time has 42 ms and no microseconds, so this value ends in 000 and the short form is
        // expected. Adding 311 gives .042311, and adding 5 gives .042005, with the zeros kept.
        const qint64 micros = t.toMSecsSinceEpoch() * 1000;
        QCOMPARE(Logger::timestamp(micros), "2025-03-07T09:05:01.042");
        QCOMPARE(Logger::timestamp(micros + 311), "2025-03-07T09:05:01.042311");
        QCOMPARE(Logger::timestamp(micros + 5), "2025-03-07T09:05:01.042005");
    }

    void lineFormat()
    {
        QCOMPARE(Logger::formatLine("T", "INFO", "hello", std::nullopt), "[T][INFO] hello");
        QCOMPARE(Logger::formatLine("T", "ERROR", "failed", QStringLiteral("boom")), "[T][ERROR] failed | error: boom");
    }

    void writesEveryLevelToTheFile()
    {
        const QString expectedPath = QDir(base.path()).filePath("Vexlora/logs/app.log");
        QCOMPARE(Logger::_filePath(), expectedPath);
        Logger::info(QStringLiteral("Старт ✅"));
        Logger::warning(QStringLiteral("careful"));
        // The exception overload adds the what() text after the message; the plain overload adds
        // nothing.
        Logger::error(QStringLiteral("failed"), std::runtime_error("boom"));
        Logger::error(QStringLiteral("plain"));
        Logger::debug(QStringLiteral("details"));

        const QStringList lines = fileLines(expectedPath);
        // Five lines plus the empty entry after the last newline. A line logged by an earlier test
        // would break this count.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.last(), QString()); // every line ends with "\n"
        // Accepts three or six digits of fraction, because the microseconds are left out when they
        // happen to be zero.
        static const QRegularExpression stamp(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?\\]\\["));
        for (int i = 0; i < 5; ++i)
            QVERIFY2(stamp.match(lines[i]).hasMatch(), qPrintable(lines[i]));
        QVERIFY(lines[0].endsWith("[INFO] Старт ✅"));
        QVERIFY(lines[1].endsWith("[WARNING] careful"));
        QVERIFY(lines[2].endsWith("[ERROR] failed | error: boom"));
        QVERIFY(lines[3].endsWith("[ERROR] plain"));
        QVERIFY(lines[4].endsWith("[DEBUG] details"));
        // Guards against text mode, which would write a carriage return before each newline on
        // Windows.
        QVERIFY(!lines.join('\n').contains('\r'));
    }

    void deletedFileIsCreatedAgain()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows does not let a file another program holds open be removed");
#endif
        QVERIFY(QFile::remove(Logger::_filePath()));
        // A shorter wait could end before the next look, and the line would then go to the file
        // already removed.
        QTest::qWait(1100); // the file is looked for once a second
        Logger::info(QStringLiteral("again"));
        // One line and the empty entry: the new file starts without the old contents.
        QCOMPARE(fileLines(Logger::_filePath()).size(), 2);
    }

    // Past the limit the file moves aside and a new one starts; two older files are kept
    // and no line is lost between them.
    void fullFileMovesAside()
    {
        const QString path = Logger::_filePath();
        for (const QString &old : {path, path + ".1", path + ".2", path + ".3"})
            QFile::remove(old);
        // A line here is about 86 bytes: 28 for the stamp in brackets, 8 for the level, 49 for the
        // text and 1 for the newline. Sixty of them make about 5000 bytes, enough to fill more
        // than the three files that are kept, so the oldest must be dropped.
        Logger::setSizeLimit(1000);
        for (int i = 0; i < 60; ++i)
            Logger::debug(QStringLiteral("line %1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(40, u'x'));
        // The limit is shared by the whole process, so it is put back for the tests that follow.
        Logger::setSizeLimit(Logger::defaultSizeLimit);
        QVERIFY(QFile::exists(path + ".1"));
        QVERIFY(QFile::exists(path + ".2"));
        QVERIFY(!QFile::exists(path + ".3"));
        // The file may pass the limit by part of a line, since lines are not split between files.
        QVERIFY(QFileInfo(path + ".1").size() <= 1000 + 80);
        QStringList kept;
        for (const QString &file : {path + ".2", path + ".1", path})
            for (const QString &line : fileLines(file))
                if (!line.isEmpty())
                    kept << line.section(u' ', 1, 2);
        // The newest lines, in order, with no gap.
        const int first = kept.first().section(u' ', 1, 1).toInt();
        QCOMPARE(kept.last(), QStringLiteral("line 059"));
        for (int i = 0; i < kept.size(); ++i)
            QCOMPARE(kept[i], QStringLiteral("line %1").arg(first + i, 3, 10, QLatin1Char('0')));
    }

    void unwritableFileIsIgnored()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows does not let a folder holding an open file be removed");
#endif
        // Without the folder the line cannot be written; the call still returns normally.
        QVERIFY(QDir(QFileInfo(Logger::_filePath()).path()).removeRecursively());
        // Both calls must return without throwing, and the check below shows that they do not
        // create the folder again.
        Logger::error(QStringLiteral("lost"), QStringLiteral("no folder"));
        Logger::debug(QStringLiteral("lost too"));
        QVERIFY(!QFile::exists(Logger::_filePath()));
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_Logger.moc"
