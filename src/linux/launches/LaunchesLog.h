#pragma once

#include <QLoggingCategory>

// How launches are caught, attributed and ended, under "kestrune.launches": each decision
// of the attribution rule with the process, its unit and the reason, at debug level; each
// end at info. Shown with QT_LOGGING_RULES="kestrune.launches.debug=true".
Q_DECLARE_LOGGING_CATEGORY(launchesLog)
