#include "services/CredentialStore.h"

#include <QCoroSignal>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include "services/StorageError.h"

namespace {
// Starts the job from the event loop once this coroutine waits for it (a job may finish
// inside start()), then waits. The job deletes itself later on the event loop, so its
// results stay readable until the caller's next suspension.
QCoro::Task<> run(QKeychain::Job *job)
{
    job->setAutoDelete(true);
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
    auto *job = new QKeychain::ReadPasswordJob(_serviceName);
    job->setKey(key);
    co_await run(job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw StorageError(describe(*job));
    co_return job->textData();
}

QCoro::Task<> CredentialStore::write(QString key, QString value) const
{
    auto *job = new QKeychain::WritePasswordJob(_serviceName);
    job->setKey(key);
    job->setTextData(value);
    co_await run(job);
    if (job->error() != QKeychain::NoError)
        throw StorageError(describe(*job));
}

QCoro::Task<> CredentialStore::remove(QString key) const
{
    auto *job = new QKeychain::DeletePasswordJob(_serviceName);
    job->setKey(key);
    co_await run(job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw StorageError(describe(*job));
}
