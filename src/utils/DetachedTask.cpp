/*
 * Wraps a task in a coroutine that catches what it throws and reports it.
 */
#include "utils/DetachedTask.h"

#include "utils/Logger.h"

namespace {
QCoro::Task<> guarded(QCoro::Task<> task, QString what, std::function<void(const QString &)> onFailure)
{
    QString failure;
    try {
        co_await std::move(task);
        co_return;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    Logger::error(what + QStringLiteral(": ") + failure);
    if (onFailure)
        onFailure(failure);
}
} // namespace

void DetachedTask::start(QCoro::Task<> task, QString what, std::function<void(const QString &)> onFailure)
{
    // A QCoro task starts at once and its coroutine outlives the Task object, so letting `running`
    // go does not stop the work.
    [[maybe_unused]] auto running = guarded(std::move(task), std::move(what), std::move(onFailure));
}
