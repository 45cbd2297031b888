#include "LaunchesLog.h"

Q_LOGGING_CATEGORY(launchesLog, "kestrune.launches", QtInfoMsg)
