#pragma once

#include <functional>

#include <QCoroTask>

#include "models/UpdateCheckResult.h"

// The order of the start-up, with each step supplied by the entry point (tests supply
// fakes). Every awaited step finishes before the next starts:
//   geodata line → orphan clean-up → device identifier → show the window (not awaited)
//   → error hooks → update gate → storage → services → application root.
// A mandatory update with its info runs the forced-update application instead and ends
// the sequence there; no service is built.
class StartupSequence
{
public:
    struct Steps
    {
        std::function<QCoro::Task<>()> cleanupOrphanedCore;
        std::function<QCoro::Task<>()> initDeviceId;
        std::function<void()> showWindow;
        std::function<void()> installErrorHooks;
        std::function<QCoro::Task<UpdateCheckResult>()> checkForUpdate;
        std::function<void(UpdateInfo)> runForceUpdateApp;
        std::function<QCoro::Task<>()> openStorage;
        std::function<void()> buildServices;
        std::function<void()> runRoot;
    };
    enum class Outcome { root, forceUpdate };

    // Errors after the window step are logged ("Failed to initialize services: …") and
    // raised again unchanged.
    static QCoro::Task<Outcome> run(Steps steps);
};
