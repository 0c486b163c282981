#pragma once

#include <optional>

#include <QCoroTask>
#include <QSettings>
#include <QString>

// The device identifier sent to the subscription API: 16 lower-case hex digits from the
// system's secure random source, made once per installation and kept in the key-value
// store under "device_hwid". It says nothing about the machine.
class HwidProvider
{
public:
    // `store` must outlive this provider.
    explicit HwidProvider(QSettings &store) : _store(store) {}

    // Makes sure hwid() is set: a stored value is used unchanged, otherwise a new one is
    // stored. Calling it again does nothing. Throws StorageError when storing fails.
    QCoro::Task<> init();

    const std::optional<QString> &hwid() const { return _hwid; }

    static QString generate();

private:
    QSettings &_store;
    std::optional<QString> _hwid;
};
