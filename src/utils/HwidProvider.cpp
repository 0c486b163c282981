#include "utils/HwidProvider.h"

#include <QRandomGenerator>

#include "services/StorageError.h"
#include "services/StorageService.h"

QString HwidProvider::generate()
{
    quint8 bytes[8];
    QRandomGenerator::system()->generate(std::begin(bytes), std::end(bytes));
    QString text;
    text.reserve(16);
    for (const quint8 byte : bytes)
        text += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    return text;
}

QCoro::Task<> HwidProvider::init()
{
    if (_hwid)
        co_return;
    QString value = _store.value(StorageService::keyDeviceHwid).toString();
    if (value.isEmpty()) {
        value = generate();
        // Written through an object of its own: the store's status may still hold an
        // earlier error, which says nothing about this write.
        QSettings writer(_store.fileName(), _store.format());
        writer.setValue(StorageService::keyDeviceHwid, value);
        writer.sync();
        if (writer.status() != QSettings::NoError)
            throw StorageError(QStringLiteral("cannot store the device identifier in ") + _store.fileName());
    }
    _hwid = value;
}
