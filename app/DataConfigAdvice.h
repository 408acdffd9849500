#pragma once

#include <QString>

// What to do when a module is connected but its settings cannot be shown
// ("Data config disabled"): which module type support is missing and where
// it belongs, or what else keeps the settings away.
struct DataConfigCause
{
    int reportedType = 0;   // the type the module reports (0: none yet)
    bool typeInstalled = false; // the installation has a folder for that type
    bool described = false;     // the module type description was loaded
    QString typesDir;           // "<base>/types"
    QString typeFolder;         // the type's folder when installed
};

// One or two sentences for the status line after "(Data config disabled)".
QString DataConfigAdvice(const DataConfigCause& cause);
