#pragma once

#include <QLoggingCategory>

// Diagnostic channels, one per layer. All are silent below warnings unless
// enabled, e.g. QT_LOGGING_RULES="calyx.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcLink)
Q_DECLARE_LOGGING_CATEGORY(lcProtocol)
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
Q_DECLARE_LOGGING_CATEGORY(lcCatalog)
Q_DECLARE_LOGGING_CATEGORY(lcConfig)
Q_DECLARE_LOGGING_CATEGORY(lcThreads)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
