#pragma once

#include "platform/windows/WindowsCoreProcess.h"
#include "platform/windows/WindowsProxyService.h"

using SystemProxyImpl = WindowsProxyService;
using CoreProcessImpl = WindowsCoreProcess;
