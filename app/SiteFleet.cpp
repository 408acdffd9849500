/*
 * Joins several ModuleFleets, one per port pattern, into one flat list of modules numbered fleet
 * after fleet in the order of AddPorts. Calls that take a module's index go through Find, which
 * gives the fleet and the index within it; calls that take a host index mParts directly, and the
 * rest add up or merge what the fleets report. Ports have to be added before Assemble, which
 * starts the fleets that exist at that moment. Each fleet's Assembled signal leads back here, and
 * the site's own is sent once all of them are ready.
 */
#include "app/SiteFleet.h"

#include "app/ModuleFleet.h"
#include "link/PortPattern.h"

#include <algorithm>

SiteFleet::SiteFleet(const QString& baseDir, QObject* parent)
    : QObject(parent)
    , mBaseDir(baseDir)
{
}

SiteFleet::~SiteFleet()
{
    // Every fleet ends its updates and waits for its workers; the later
    // ones first, as they were added.
    while (!mParts.empty())
        mParts.pop_back();
}

void SiteFleet::AddPorts(const QString& host, const QString& pattern)
{
    // An empty pattern is resolved before the comparison, so the pattern in force is recognised
    // whether it was given by name or left empty. On a repeat the host name of the first call
    // stays.
    const QString p = pattern.isEmpty() ? PortPattern::Current() : pattern;
    for (const Part& part : mParts)
        if (part.pattern == p)
            return;
    Part part;
    part.host = host;
    part.pattern = p;
    part.fleet = std::make_unique<ModuleFleet>(p, mBaseDir);
    // This runs for each fleet that finishes, but IsAssembled holds only when none is outstanding.
    // mAssembledSent keeps a later signal from announcing the site a second time.
    connect(part.fleet.get(), &ModuleFleet::Assembled, this, [this] {
        if (IsAssembled() && !mAssembledSent) {
            mAssembledSent = true;
            emit Assembled();
        }
    });
    // Without a folder of its own the site adopts the one the first fleet settled on, so the
    // fleets added after it are built with that same folder.
    if (mBaseDir.isEmpty())
        mBaseDir = part.fleet->BaseDirectory();
    mParts.push_back(std::move(part));
}

QString SiteFleet::HostName(int host) const
{
    return mParts.at(static_cast<size_t>(host)).host;
}

QString SiteFleet::HostPattern(int host) const
{
    return mParts.at(static_cast<size_t>(host)).pattern;
}

void SiteFleet::Assemble(const QStringList& serials)
{
    // With no ports added, the site becomes this machine with the pattern in force.
    if (mParts.empty())
        AddPorts(QString(), QString());
    for (Part& part : mParts)
        part.fleet->Assemble(serials);
}

bool SiteFleet::IsAssembled() const
{
    // The loop below would call a site without fleets assembled.
    if (mParts.empty())
        return false;
    for (const Part& part : mParts)
        if (!part.fleet->IsAssembled())
            return false;
    return true;
}

int SiteFleet::Size() const
{
    int size = 0;
    for (const Part& part : mParts)
        size += part.fleet->Size();
    return size;
}

// Takes the size of each fleet passed off the index. With fleets of 3 and 2 modules, index 4 is
// not below 3, becomes 1, and names the second module of the second fleet. At least one part must
// exist.
std::pair<const SiteFleet::Part*, int> SiteFleet::Find(int index) const
{
    for (const Part& part : mParts) {
        if (index < part.fleet->Size())
            return {&part, index};
        index -= part.fleet->Size();
    }
    // Past the end: the last fleet's own range check answers.
    Q_ASSERT(!mParts.empty());
    // The index has lost every fleet's size by now, so the last one is added back: with sizes 3
    // and 2, index 6 is left as 1 and returned as 3, which is outside the last fleet's 0 to 1.
    return {&mParts.back(), mParts.back().fleet->Size() + index};
}

ModuleSession& SiteFleet::Session(int index) const
{
    const auto [part, i] = Find(index);
    return part->fleet->Session(i);
}

QString SiteFleet::Serial(int index) const
{
    const auto [part, i] = Find(index);
    return part->fleet->Serial(i);
}

int SiteFleet::Port(int index) const
{
    const auto [part, i] = Find(index);
    return part->fleet->Port(i);
}

QString SiteFleet::Host(int index) const
{
    return Find(index).first->host;
}

QStringList SiteFleet::MissingSerials() const
{
    if (mParts.empty())
        return QStringList();
    // Missing from every pattern: found on none.
    QStringList missing = mParts.front().fleet->MissingSerials();
    // Keeps the serials that every list holds: if the first fleet misses A and B and the second B
    // and C, B remains. Comparing the first list with itself removes nothing.
    for (const Part& part : mParts) {
        const QStringList here = part.fleet->MissingSerials();
        missing.erase(std::remove_if(missing.begin(), missing.end(), [&](const QString& s) { return !here.contains(s); }),
                      missing.end());
    }
    return missing;
}

int SiteFleet::SizeOf(int host) const
{
    return mParts.at(static_cast<size_t>(host)).fleet->Size();
}

PortOpenFailures SiteFleet::PortFailures(int host) const
{
    return mParts.at(static_cast<size_t>(host)).fleet->PortFailures();
}

ClaimedPorts SiteFleet::PortsUnderOtherUpdate(int host) const
{
    return mParts.at(static_cast<size_t>(host)).fleet->PortsUnderOtherUpdate();
}

PortOpenFailures SiteFleet::PortFailures() const
{
    PortOpenFailures all;
    for (const Part& part : mParts)
        all += part.fleet->PortFailures();
    return all;
}

ClaimedPorts SiteFleet::PortsUnderOtherUpdate() const
{
    ClaimedPorts all;
    for (const Part& part : mParts)
        all += part.fleet->PortsUnderOtherUpdate();
    return all;
}

void SiteFleet::CancelAll()
{
    for (Part& part : mParts)
        part.fleet->CancelAll();
}

int SiteFleet::PassCount() const
{
    int passes = 0;
    for (const Part& part : mParts)
        passes += part.fleet->PassCount();
    return passes;
}
