#include "services/CredentialStore.h"

#include <memory>

#include <QCoroSignal>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "services/StorageError.h"

namespace {
// A job lives until the coroutine that ran it is done with it, and goes from the event
// loop: the resumption after `finished` is a queued call on the job itself, which the
// job's own deleteLater() could otherwise cancel when both are pending (nested loops
// deliver deferred deletes first).
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};
template<typename T>
using JobPtr = std::unique_ptr<T, DeleteLater>;

// Starts the job from the event loop once this coroutine waits for it (a job may finish
// inside start()), then waits.
QCoro::Task<> run(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    QTimer::singleShot(0, job, &QKeychain::Job::start);
    co_await qCoro(job, &QKeychain::Job::finished);
}

QString describe(const QKeychain::Job &job)
{
    return QStringLiteral("credential store error %1: %2").arg(int(job.error())).arg(job.errorString());
}
} // namespace

QCoro::Task<std::optional<QString>> CredentialStore::read(QString key) const
{
    const JobPtr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(_serviceName));
    job->setKey(key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw StorageError(describe(*job));
    co_return job->textData();
}

QCoro::Task<> CredentialStore::write(QString key, QString value) const
{
    const JobPtr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(_serviceName));
    job->setKey(key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        throw StorageError(describe(*job));
}

QCoro::Task<> CredentialStore::remove(QString key) const
{
    const JobPtr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(_serviceName));
    job->setKey(key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw StorageError(describe(*job));
}
