/*
 * Keeps a small JSON note on disk about a core process. write() stores the entry's four fields as
 * compact text, read() turns them back into an Entry, and clear() deletes the file. Nothing is
 * held in memory between calls, so read() reports what the file contains at that moment.
 */
#include "services/core/CoreRecord.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "utils/FormatError.h"
#include "utils/JsonFields.h"
#include "utils/LogCategories.h"
#include "utils/PrivateFiles.h"

QString CoreRecord::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("xray_core.json"));
}

std::optional<CoreRecord::Entry> CoreRecord::read() const
{
    QFile file(_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A missing pid or owner_pid makes the JSON access throw, so a damaged note counts the same as
    // none; config_folder is the one field read with a default.
    try {
        const Json json = JsonFields::requireObject(JsonFields::parse(file.readAll()), "the core record");
        return Entry{json.at("pid").get<qint64>(), JsonFields::requiredString(json, "executable"),
                     json.at("owner_pid").get<qint64>(), JsonFields::string(json, "config_folder", {})};
    } catch (const std::exception &e) {
        qCWarning(lcXray) << "ignoring an unreadable core record:" << e.what();
        return std::nullopt;
    }
}

void CoreRecord::write(const Entry &entry) const
{
    Json json = Json::object();
    json["pid"] = entry.pid;
    json["executable"] = JsonFields::toStd(entry.executable);
    json["owner_pid"] = entry.ownerPid;
    json["config_folder"] = JsonFields::toStd(entry.configFolder);
    if (!PrivateFiles::write(_filePath, JsonFields::toCompactText(json)))
        qCWarning(lcXray) << "cannot write the core record" << _filePath;
}

void CoreRecord::clear() const
{
    QFile::remove(_filePath);
}
