/*
 * Chooses the link class for a port pattern, replacing an empty one first so that the current
 * pattern gets the same URL test.
 */
#include "link/SerialLinks.h"

#include "link/CPosixSerialIF.h"
#include "link/CRfc2217SerialIF.h"
#include "link/PortPattern.h"

std::unique_ptr<CSerialIF> CreateSerialLink(const QString& pattern)
{
    const QString p = pattern.isEmpty() ? PortPattern::Current() : pattern;
    if (PortPattern::IsUrl(p))
        return std::make_unique<CRfc2217SerialIF>(p);
    return std::make_unique<CPosixSerialIF>(p);
}
