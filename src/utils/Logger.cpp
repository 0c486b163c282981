#include "utils/Logger.h"

#include <chrono>
#include <cstdio>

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
    const int millis = int(milliseconds % 1000);
    const int micros = int(microsecondsSinceEpoch % 1000);
    QString text = cachedPrefix;
    text += QStringLiteral("%1").arg(millis, 3, 10, QLatin1Char('0'));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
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
    appendToFile(formatLine(timestamp(nowMicroseconds()), "DEBUG", message, std::nullopt));
}

void Logger::write(const char *level, const QString &message, const std::optional<QString> &error)
{
    const QString line = formatLine(timestamp(nowMicroseconds()), level, message, error);
    const QByteArray utf8 = line.toUtf8() + '\n';
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fflush(stdout);
    DeveloperLog::write(level, message, error);
    appendToFile(line);
}

void Logger::appendToFile(const QString &line)
{
    // The file stays open between lines (one write per line); it is opened again when it
    // was moved aside or someone removed it.
    static QFile file;
    const QString &path = _filePath();
    if (file.isOpen() && !QFileInfo::exists(path))
        file.close();
    if (!file.isOpen()) {
        file.setFileName(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    file.write(line.toUtf8() + '\n');
    file.flush();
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
