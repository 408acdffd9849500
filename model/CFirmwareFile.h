#pragma once

#include "model/CVersion.h"

#include <QString>

// A firmware image: its version and its file name (may be empty).
struct CFirmwareFile
{
    CVersion mVersion;
    QString mFile;
};
