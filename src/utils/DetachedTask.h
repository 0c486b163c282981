#pragma once

#include <functional>

#include <QCoroTask>
#include <QString>

// Starts a task that nobody awaits. An exception it ends with is not lost: it goes to the
// application log as "{what}: {text}" and then to `onFailure`, when given.
class DetachedTask
{
public:
    static void start(QCoro::Task<> task, QString what, std::function<void(const QString &error)> onFailure = {});
};
