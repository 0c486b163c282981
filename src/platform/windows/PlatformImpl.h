#pragma once

#include "platform/windows/WindowsAutoStart.h"
#include "platform/windows/WindowsColorScheme.h"
#include "platform/windows/WindowsCoreProcess.h"
#include "platform/windows/WindowsFileManager.h"
#include "platform/windows/WinInetProxy.h"
#include "platform/windows/WindowsTerminationEvents.h"
#include "platform/windows/WindowsSystemEvents.h"
#include "platform/windows/WindowsProtectionHelper.h"

using AutoStartImpl = WindowsAutoStart;
using SystemProxyImpl = WinInetProxy;
using CoreProcessImpl = WindowsCoreProcess;
using FileManagerImpl = WindowsFileManager;
using TerminationRequestsImpl = WindowsTerminationEvents;
using SystemEventsImpl = WindowsSystemEvents;
using SystemColorSchemeImpl = WindowsColorScheme;
using ProtectionHelperImpl = WindowsProtectionHelper;
