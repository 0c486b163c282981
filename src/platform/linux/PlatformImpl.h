#pragma once

#include "platform/linux/LinuxCoreProcess.h"
#include "platform/linux/LinuxProxyService.h"

using SystemProxyImpl = LinuxProxyService;
using CoreProcessImpl = LinuxCoreProcess;
