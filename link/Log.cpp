/*
 * Defines the logging category of each layer, with the dotted name that filter rules use and
 * warnings as the lowest level enabled by default.
 */
#include "link/Log.h"

Q_LOGGING_CATEGORY(lcLink, "calyx.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcProtocol, "calyx.protocol", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEngine, "calyx.engine", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCatalog, "calyx.catalog", QtWarningMsg)
Q_LOGGING_CATEGORY(lcConfig, "calyx.config", QtWarningMsg)
Q_LOGGING_CATEGORY(lcThreads, "calyx.threads", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "calyx.app", QtWarningMsg)
