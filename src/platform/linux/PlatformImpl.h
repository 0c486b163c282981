#pragma once

#include "platform/linux/LinuxAutoStart.h"
#include "platform/linux/LinuxColorScheme.h"
#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxFileManager.h"
#include "platform/linux/LinuxProxyService.h"
#include "platform/linux/LinuxTerminationSignals.h"
#include "platform/linux/LinuxSystemEvents.h"
#include "platform/linux/LinuxProtectionHelper.h"

using AutoStartImpl = LinuxAutoStart;
using SystemProxyImpl = LinuxProxyService;
using CoreProcessImpl = LinuxCoreProcess;
using FileManagerImpl = LinuxFileManager;
using TerminationRequestsImpl = LinuxTerminationSignals;
using SystemEventsImpl = LinuxSystemEvents;
using SystemColorSchemeImpl = LinuxColorScheme;
using ProtectionHelperImpl = LinuxProtectionHelper;
