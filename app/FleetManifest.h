#pragma once

#include "app/SettingsDiff.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class ModuleSession;

// The desired state of a fleet: per serial number or per model, the release
// and the settings file a module should carry. An INI file:
//
//   [model KITE-3G]
//   release = newest
//   settings = studio-kite.ini
//
//   [serial KG000002]
//   release = 1.0
//
//   [host rack3]
//   ports = rfc2217+tls://rack3:400%1?ca=site-ca.pem
//
// "release" is a release such as 1.1, or "newest" (the newest release for
// the module's board); "settings" is a settings file, relative to the
// manifest's folder. A serial section overrides its model's section key by
// key; a key left out is not checked. A host section names a port server's
// ports (a port URL; its CA file relative to the manifest's folder) that the
// fleet covers beside this machine's own. Lines starting with ; or # are
// comments.
class FleetManifest
{
public:
    // A port server whose ports the fleet covers: its name as the output
    // shows it, and its port pattern (a port URL).
    struct Host
    {
        QString name;
        QString ports;
    };

    struct Desired
    {
        QString release;  // "", "newest" or a release such as "1.1"
        QString settings; // absolute path, "" when not checked
        QStringList sections; // the sections it comes from ("serial KG000002", "model KITE-3G")
        bool Named() const { return !sections.isEmpty(); }
    };

    // Reads path; false with the reason (file, line and what is wrong).
    bool Load(const QString& path, QString* error);

    // What the module with serial and model (a settings group name) should carry.
    Desired For(const QString& serial, const QString& model) const;
    // The serial numbers the manifest names.
    QStringList Serials() const;
    // The port servers of the [host ...] sections, in the manifest's order.
    QList<Host> Hosts() const { return mHosts; }

private:
    struct Section
    {
        QString release;
        QString settings;
        bool hasRelease = false;
        bool hasSettings = false;
    };
    QList<QPair<QString, Section>> mSerials;
    QList<QPair<QString, Section>> mModels;
    QList<Host> mHosts;
};

// How one attached module stands against the manifest.
struct ModuleDrift
{
    QString serial;
    QString model;
    QString host; // the port server's [host NAME]; empty for this machine's ports
    int port = -1;
    FleetManifest::Desired desired;
    QString installed; // release texts
    QString wanted;
    bool releaseDrift = false;
    std::vector<SettingsDiff::Row> settings; // the differing settings
    QStringList notes;  // what the comparison left out, in words
    QString error;      // why the module could not be checked

    bool Drifted() const { return releaseDrift || !settings.empty(); }
};

namespace FleetCheck
{
// Compares the connected, identified session's module with desired.
ModuleDrift Check(ModuleSession& session, const FleetManifest::Desired& desired);
// "release 1.0 -> 1.1", "_inputVideoFormat Auto (0) -> Interlaced (2)": one
// line per drift of the module.
QStringList DriftLines(const ModuleDrift& drift);
}
