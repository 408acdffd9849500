#pragma once

#include "model/CVersion.h"

#include <QString>

// "None" for 0.0 and 255.255, "Pending" when the major part is 254 or the
// minor part 255, otherwise "major.minor" in decimal.
QString VersionText(CVersion version);

// Two decimal numbers around one "."; each part that does not convert counts
// as 0 and is truncated to 8 bits. Any other text gives 0.0.
CVersion ParseVersion(const QString& text);
