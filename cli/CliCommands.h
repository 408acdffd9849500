#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct CliOptions
{
    QString ports;
    int port = -1;
    QString serial;
    QStringList serials; // fleet: every --serial given
    QString base;
    int runMode = 0;
    bool json = false;
    bool force = false;
    bool yes = false;
    bool allowOlder = false; // update: --yes may install a release older than the module's
    bool defaults = false; // diff: against the factory defaults
    bool skipLive = false; // fleet update/enforce: leave modules with live video for later
    std::optional<QString> name;
    std::optional<QString> type;
    std::optional<QString> assembly;
    std::optional<QString> serialNumber;
    QString model; // update: the module type of a module in safe boot that no recovery record names
    bool noRecoveryRecord = false; // update: go ahead when the recovery record cannot be written
    int reconnectWaitSeconds = 0;  // update: how long the module is waited for after its reboot (0: default)
    QString dir;    // report: write a folder instead of an archive
    QString record; // write the command's timeline (replay form) to this file
    QString manifest; // fleet list/update/apply/revert: the manifest whose [host ...] ports are covered too
    bool udevRule = false; // doctor: print the udev rule for the attached modules
    bool ser2net = false;  // doctor: print a port server configuration for the attached modules
    bool insecure = false; // plain-text URLs to other hosts (and a plain-text --ser2net configuration)
    QString command;
    QStringList args;
};

// Runs one command; returns the process exit code.
int RunCliCommand(const CliOptions& options);
