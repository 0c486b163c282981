#pragma once

#include <exception>
#include <optional>

#include <QString>

// The process-wide application log. Each call appends one line to app.log (kept open,
// written and flushed per line; opened again within a second when the file was moved or
// removed) and never fails its caller. info, warning and error also go to standard output
// (flushed at the end of the event loop's turn) and the platform's developer log; debug
// goes to the file only. A file past the size limit moves to app.log.1 (app.log.1 to app.log.2; two
// older files are kept) and the next line starts a new one. Call from the event-loop
// thread.
class Logger
{
public:
    static void info(const QString &message);
    static void warning(const QString &message);
    static void error(const QString &message);
    static void error(const QString &message, const QString &error);
    static void error(const QString &message, const std::exception &error);
    static void debug(const QString &message);

    // The log file's path, computed (and its folder created) on first use.
    static const QString &_filePath();
    static constexpr qint64 defaultSizeLimit = 5 * 1024 * 1024;
    static void setSizeLimit(qint64 bytes) { _sizeLimit = bytes; }

    // "2025-03-07T09:05:01.042", with three more digits when the microseconds are not zero.
    static QString timestamp(qint64 microsecondsSinceEpoch);
    static QString formatLine(const QString &timestamp, const char *level, const QString &message,
                              const std::optional<QString> &error);

private:
    static void write(const char *level, const QString &message, const std::optional<QString> &error);
    static void appendToFile(const QByteArray &line);
    static void flushStandardOutputSoon();
    static void rotate();

    static inline qint64 _sizeLimit = defaultSizeLimit;
};
