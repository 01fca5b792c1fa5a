// The UI driver's scenarios for port access through inpout32.dll.
#pragma once

#include "tests/win32/driver/scenario_support.h"
#include "tests/win32/driver/ui_session.h"

int inpoutCodeSet(const Paths& paths, CheckLog& log);
int inpoutFaults(const Paths& paths, CheckLog& log);
int inpoutFallback(const Paths& paths, CheckLog& log);
int inpoutCli(const Paths& paths, CheckLog& log);
int inpoutPortDevice(const Paths& paths, CheckLog& log);
