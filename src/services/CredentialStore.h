#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

// The platform's secure credential store (Windows Credential Manager, the Secret Service
// on Linux) through QtKeychain, for entries of one service name. Nothing is ever kept
// anywhere else: without a reachable store, reads give none and writes throw.
class CredentialStore
{
public:
    explicit CredentialStore(QString serviceName) : _serviceName(std::move(serviceName)) {}

    // None when the entry does not exist. Throws StorageError when the store cannot be read.
    QCoro::Task<std::optional<QString>> read(QString key) const;
    // Throws StorageError.
    QCoro::Task<> write(QString key, QString value) const;
    // Removing an entry that does not exist succeeds. Throws StorageError.
    QCoro::Task<> remove(QString key) const;

private:
    QString _serviceName;
};
