#include "utils/Logger.h"

#include <chrono>
#include <cstdio>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "platform/DeveloperLog.h"
#include "utils/LogPaths.h"

namespace {
qint64 nowMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
} // namespace

QString Logger::timestamp(qint64 microsecondsSinceEpoch)
{
    // The local date and time of the second are worked out once per second: the time zone
    // conversion costs more than the rest of a line.
    static qint64 cachedSecond = -1;
    static QString cachedPrefix;
    const qint64 milliseconds = microsecondsSinceEpoch / 1000;
    const qint64 second = milliseconds / 1000;
    if (second != cachedSecond) {
        cachedSecond = second;
        cachedPrefix = QDateTime::fromMSecsSinceEpoch(second * 1000).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss."));
    }
    const auto appendThreeDigits = [](QString &text, int value) {
        text += QChar(u'0' + value / 100);
        text += QChar(u'0' + value / 10 % 10);
        text += QChar(u'0' + value % 10);
    };
    QString text;
    text.reserve(cachedPrefix.size() + 6);
    text += cachedPrefix;
    appendThreeDigits(text, int(milliseconds % 1000));
    if (const int micros = int(microsecondsSinceEpoch % 1000); micros != 0)
        appendThreeDigits(text, micros);
    return text;
}

QString Logger::formatLine(const QString &timestamp, const char *level, const QString &message,
                           const std::optional<QString> &error)
{
    QString line = QLatin1Char('[') + timestamp + QStringLiteral("][") + QLatin1String(level) + QStringLiteral("] ") + message;
    if (error)
        line += QStringLiteral(" | error: ") + *error;
    return line;
}

const QString &Logger::_filePath()
{
    static const QString path = LogPaths::getAppLogFile();
    return path;
}

void Logger::info(const QString &message) { write("INFO", message, std::nullopt); }
void Logger::warning(const QString &message) { write("WARNING", message, std::nullopt); }
void Logger::error(const QString &message) { write("ERROR", message, std::nullopt); }
void Logger::error(const QString &message, const QString &error) { write("ERROR", message, error); }
void Logger::error(const QString &message, const std::exception &error)
{
    write("ERROR", message, QString::fromUtf8(error.what()));
}

void Logger::debug(const QString &message)
{
    appendToFile(formatLine(timestamp(nowMicroseconds()), "DEBUG", message, std::nullopt).toUtf8() + '\n');
}

void Logger::write(const char *level, const QString &message, const std::optional<QString> &error)
{
    const QString line = formatLine(timestamp(nowMicroseconds()), level, message, error);
    const QByteArray utf8 = line.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    flushStandardOutputSoon();
    DeveloperLog::write(level, message, error);
    appendToFile(utf8);
}

void Logger::flushStandardOutputSoon()
{
    // Standard output is a copy for whoever watches it: a burst of lines (a thousand
    // latency probes) goes out in one write at the end of the event loop's turn; the file
    // has each line at once.
    static bool pending = false;
    if (pending)
        return;
    if (!QCoreApplication::instance()) {
        std::fflush(stdout);
        return;
    }
    pending = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            pending = false;
            std::fflush(stdout);
        },
        Qt::QueuedConnection);
}

void Logger::appendToFile(const QByteArray &line)
{
    // The file stays open between lines (one write per line); it is opened again when it
    // was moved aside or someone removed it, which is looked for once a second.
    static QFile file;
    static qint64 checkedSecond = -1;
    const QString &path = _filePath();
    if (const qint64 second = nowMicroseconds() / 1'000'000; file.isOpen() && second != checkedSecond) {
        checkedSecond = second;
        if (!QFileInfo::exists(path))
            file.close();
    }
    if (!file.isOpen()) {
        file.setFileName(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
    }
    file.write(line);
    if (file.pos() > _sizeLimit) { // appending: the position is the size
        file.close();
        rotate();
    }
}

void Logger::rotate()
{
    const QString &path = _filePath();
    const QString first = path + QStringLiteral(".1");
    const QString second = path + QStringLiteral(".2");
    QFile::remove(second);
    QFile::rename(first, second);
    QFile::rename(path, first);
}
