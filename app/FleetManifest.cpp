/*
 * Parses a manifest of wanted releases, settings files and port URLs, and compares a connected
 * module with what it asks for. Load fills separate lists for serial, model and host sections and
 * stops at the first error. For merges the sections that match one module into a Desired, where a
 * serial section beats a model section key by key. FleetCheck::Check holds that Desired against
 * the session's state and returns a ModuleDrift, which DriftLines turns into text.
 */
#include "app/FleetManifest.h"

#include "app/ModuleSession.h"
#include "app/ModuleRelease.h"
#include "app/UpdateChain.h"
#include "app/ModuleSettings.h"
#include "catalog/CatalogNames.h"
#include "catalog/ReleaseSelection.h"
#include "engine/CCmdEngine.h"
#include "engine/StatusCodes.h"
#include "link/PortUrl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace
{

constexpr qint64 kMaxManifestSize = 1024 * 1024;

// Compares with the catalog's own names, case included, so "kite-3g" is refused.
bool KnownModel(const QString& name)
{
    for (const int type : {CatalogNames::kTypeKite3G, CatalogNames::kTypeMoth2, CatalogNames::kTypeKite3D})
        if (CatalogNames::ModuleTypeName(type) == name)
            return true;
    return false;
}

// Accepts "newest" or exactly two numbers from 0 to 255: "1.1" passes, while "1.1.0" (three
// parts), "1." (an empty part) and "1.256" fail.
bool ValidRelease(const QString& text)
{
    if (text == QLatin1String("newest"))
        return true;
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return false;
    for (const QString& p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        if (!ok || n < 0 || n > 255)
            return false;
    }
    return true;
}

// At most 64 characters, the first a letter or digit, so "rack-3" passes and "-rack" does not.
bool ValidHostName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$"));
    return re.match(name).hasMatch();
}

// The ports of a [host ...] section: a port URL whose CA file is taken
// relative to the manifest's folder. Empty with the reason in *why.
QString HostPorts(const QString& value, const QDir& folder, QString* why)
{
    const std::optional<PortUrl> url = PortUrl::Parse(value, why);
    if (!url)
        return QString();
    if (!url->tls)
        return value;
    const QString ca = QDir::cleanPath(folder.absoluteFilePath(url->caFile));
    if (!QFileInfo(ca).isFile()) {
        *why = QCoreApplication::translate("FleetManifest", "the CA file %1 does not exist").arg(ca);
        return QString();
    }
    // Everything from the first ? on is rebuilt around the absolute path. Encoding keeps slashes
    // but escapes characters that would break the query: "/a b/ca.pem" becomes
    // "?ca=/a%20b/ca.pem".
    return value.left(value.indexOf(QLatin1Char('?'))) + QStringLiteral("?ca=")
        + QString::fromUtf8(QUrl::toPercentEncoding(ca, "/"));
}

}

// The contents count only after a true return. A failure before the lists are cleared leaves the
// previous manifest in place; a later one leaves the sections parsed so far.
bool FleetManifest::Load(const QString& path, QString* error)
{
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    QFile file(path);
    // Tested before opening, since opening a FIFO, for example, could block until a writer
    // appears.
    if (!QFileInfo(path).isFile())
        return fail(QCoreApplication::translate("FleetManifest", "%1 is not a manifest: it is not a regular file.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        return fail(QCoreApplication::translate("FleetManifest", "Cannot open %1: %2.").arg(path, file.errorString()));
    // Checked before readAll so that a huge file is not pulled into memory; a file of exactly
    // 1048576 bytes still passes.
    if (file.size() > kMaxManifestSize)
        return fail(QCoreApplication::translate("FleetManifest", "%1 is not a manifest: it holds more than %2 bytes.").arg(path).arg(kMaxManifestSize));
    // Relative paths in the manifest start from its own folder, not from the current directory.
    const QDir folder = QFileInfo(path).absoluteDir();
    mSerials.clear();
    mModels.clear();
    mHosts.clear();
    // The open section: at most one of current and host is set. Both point into the lists, whose
    // elements an append may move, so each is taken anew right after its append.
    Section* current = nullptr;
    Host* host = nullptr;
    int lineNumber = 0;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        ++lineNumber;
        // Trimming also removes the carriage return of Windows line ends.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const QString where = QStringLiteral("%1:%2: ").arg(path).arg(lineNumber);
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return fail(where + QCoreApplication::translate("FleetManifest", "a section name ends with ]."));
            // Simplifying first lets "[ serial   A1 ]" yield the two words serial and A1; a name
            // that contains a space gives three words and is refused below.
            const QStringList words = line.mid(1, line.size() - 2).simplified().split(QLatin1Char(' '));
            if (words.size() == 2 && words[0] == QLatin1String("host")) {
                if (!ValidHostName(words[1]))
                    return fail(where + QCoreApplication::translate("FleetManifest", "a host name is letters, digits, ., - and _, not \"%1\".").arg(words[1]));
                for (const Host& existing : mHosts)
                    if (existing.name == words[1])
                        return fail(where + QCoreApplication::translate("FleetManifest", "[%1] is given twice.").arg(words.join(QLatin1Char(' '))));
                // A host section shows itself incomplete only when the next section starts or the
                // file ends, so this test appears in both section branches and after the loop.
                // Here it must come before the append, which may move the element host points to.
                if (host && host->ports.isEmpty())
                    return fail(where + QCoreApplication::translate("FleetManifest", "[host %1] has no ports = URL.").arg(host->name));
                mHosts.append(Host{words[1], QString()});
                host = &mHosts.last();
                current = nullptr;
                continue;
            }
            if (words.size() != 2 || (words[0] != QLatin1String("serial") && words[0] != QLatin1String("model")))
                return fail(where + QCoreApplication::translate("FleetManifest", "a section is [serial SERIALNUMBER], [model MODEL] or [host NAME]."));
            if (words[0] == QLatin1String("model") && !KnownModel(words[1]))
                return fail(where + QCoreApplication::translate("FleetManifest", "%1 is not a model; the models are KITE-3G, MOTH2 and KITE-3D.").arg(words[1]));
            // Duplicates are looked for within one kind only, so a serial and a model section may
            // carry the same name.
            auto& list = words[0] == QLatin1String("serial") ? mSerials : mModels;
            for (const auto& existing : list)
                if (existing.first == words[1])
                    return fail(where + QCoreApplication::translate("FleetManifest", "[%1] is given twice.").arg(words.join(QLatin1Char(' '))));
            if (host && host->ports.isEmpty())
                return fail(where + QCoreApplication::translate("FleetManifest", "[host %1] has no ports = URL.").arg(host->name));
            host = nullptr;
            list.append({words[1], Section()});
            current = &list.last().second;
            continue;
        }
        // The first = splits the line, so "ports = URL?ca=x" keeps the second = in its value. Both
        // a missing = (-1) and an empty key (0) are refused.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return fail(where + QCoreApplication::translate("FleetManifest", "a line is a [section], KEY = VALUE or a comment."));
        if (!current && !host)
            return fail(where + QCoreApplication::translate("FleetManifest", "KEY = VALUE comes after a [serial ...], [model ...] or [host ...] section."));
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (host) {
            if (key != QLatin1String("ports"))
                return fail(where + QCoreApplication::translate("FleetManifest", "unknown key \"%1\"; a [host ...] section has ports = URL only.").arg(key));
            // Empty ports mean "not given yet"; HostPorts never stores an empty value that gets
            // past the check below.
            if (!host->ports.isEmpty())
                return fail(where + QCoreApplication::translate("FleetManifest", "[host %1] has ports = URL once.").arg(host->name));
            QString why;
            host->ports = HostPorts(value, folder, &why);
            if (host->ports.isEmpty())
                return fail(where + QCoreApplication::translate("FleetManifest", "the ports of [host %1] are not a port URL: %2.").arg(host->name, why));
            // The comparison follows HostPorts, so for TLS URLs the CA paths are already absolute
            // and cleaned: "ca.pem" and "./ca.pem" count as the same.
            for (const Host& other : mHosts)
                if (&other != host && other.ports == host->ports)
                    return fail(where + QCoreApplication::translate("FleetManifest", "[host %1] names the ports of [host %2].").arg(host->name, other.name));
            continue;
        }
        if (key == QLatin1String("release")) {
            if (!ValidRelease(value))
                return fail(where + QCoreApplication::translate("FleetManifest", "release is \"newest\" or a release such as 1.1, not \"%1\".").arg(value));
            // A repeated release line in one section replaces the earlier one, unlike ports, which
            // may be given once.
            current->release = value;
            current->hasRelease = true;
        } else if (key == QLatin1String("settings")) {
            // An empty value would otherwise resolve to the manifest's folder.
            if (value.isEmpty())
                return fail(where + QCoreApplication::translate("FleetManifest", "settings names a settings file."));
            current->settings = QDir::cleanPath(folder.absoluteFilePath(value));
            current->hasSettings = true;
            // Only the file's existence is checked at load time; its contents are not read here.
            if (!QFileInfo(current->settings).isFile())
                return fail(where + QCoreApplication::translate("FleetManifest", "the settings file %1 does not exist.").arg(current->settings));
        } else {
            return fail(where + QCoreApplication::translate("FleetManifest", "unknown key \"%1\"; the keys are release and settings.").arg(key));
        }
    }
    // The last section has no following header to trigger this check.
    if (host && host->ports.isEmpty())
        return fail(QStringLiteral("%1:%2: ").arg(path).arg(lineNumber)
                    + QCoreApplication::translate("FleetManifest", "[host %1] has no ports = URL.").arg(host->name));
    if (mSerials.isEmpty() && mModels.isEmpty() && mHosts.isEmpty())
        return fail(QCoreApplication::translate("FleetManifest", "%1 names no module: it has no [serial ...], [model ...] or [host ...] section.").arg(path));
    return true;
}

// Merges per key, not per section. If [serial A1] has release 1.1 and [model KITE-3G] has release
// newest and settings k.ini, module A1 gets release 1.1 with the model's k.ini. With no matching
// section, the result has empty release, settings and sections.
FleetManifest::Desired FleetManifest::For(const QString& serial, const QString& model) const
{
    Desired d;
    const auto apply = [&d](const Section& s, const QString& name, bool override) {
        if (s.hasRelease && (override || d.release.isEmpty()))
            d.release = s.release;
        if (s.hasSettings && (override || d.settings.isEmpty()))
            d.settings = s.settings;
        // A matching section is listed even when it contributed no key.
        d.sections << name;
    };
    for (const auto& s : mSerials)
        if (s.first == serial)
            apply(s.second, QStringLiteral("serial %1").arg(serial), true);
    for (const auto& m : mModels)
        if (m.first == model)
            apply(m.second, QStringLiteral("model %1").arg(model), false);
    return d;
}

QStringList FleetManifest::Serials() const
{
    QStringList serials;
    for (const auto& s : mSerials)
        serials << s.first;
    return serials;
}

namespace FleetCheck
{

// Needs a session whose connection attempt is over. A non-empty error means the comparison stopped
// early, with the fields filled up to that point.
ModuleDrift Check(ModuleSession& session, const FleetManifest::Desired& desired)
{
    ModuleDrift drift;
    drift.desired = desired;
    drift.serial = session.Engine().Module().mSerialNumber;
    drift.model = CatalogNames::ModuleTypeName(static_cast<int>(session.Engine().Module().mTypeId));
    const int r = session.LastConnectResult();
    // kDataConfigDisabled passes because the release can still be compared; whether the settings
    // can be read is tested separately below.
    if (!session.IsConnected() || (r != EngineStatus::kOk && r != EngineStatus::kDataConfigDisabled)) {
        drift.error = session.LastStatusMessage();
        return drift;
    }
    const UpdateTexts texts = session.Chain().ReleaseTexts();
    drift.installed = texts.installed;
    if (!desired.release.isEmpty()) {
        // A fixed release goes through ParseVersion and VersionText, so the text compared below
        // has VersionText's form rather than the manifest's spelling.
        drift.wanted = desired.release == QLatin1String("newest") ? texts.desired
                                                                  : VersionText(ParseVersion(desired.release));
        // A fixed release must exist in the catalog for this module's board; otherwise it is
        // reported as an error, not as drift.
        if (desired.release != QLatin1String("newest")
            && !SelectAssembly(session.Release().Catalog(), ParseVersion(desired.release), session.Engine().Module().mBoardAssembly)) {
            drift.error = QCoreApplication::translate("FleetManifest", "Release %1 is not in the catalog for board %2.")
                              .arg(desired.release, session.Engine().Module().mBoardAssembly);
            return drift;
        }
        // Differences in either direction count: installed 1.3 with 1.1 wanted is drift too.
        drift.releaseDrift = drift.installed != drift.wanted;
    }
    if (!desired.settings.isEmpty()) {
        // A model without a settings block is an error only when the manifest asks for settings.
        const CConfigBlockIF* block = session.Settings().ConfigBlock();
        if (!block) {
            drift.error = QCoreApplication::translate("FleetManifest", "A %1 module has no settings to compare with %2.").arg(drift.model, desired.settings);
            return drift;
        }
        // Without this test the file would be compared with values that did not come from the
        // module.
        if (!session.Settings().SettingsReadable()) {
            drift.error = QCoreApplication::translate("FleetManifest", "The module's settings could not be read (%1).").arg(session.Settings().SettingsUnreadableCause());
            return drift;
        }
        const SettingsDiff::Result diff = SettingsDiff::ModuleAgainstFile(*block, desired.settings);
        // A releaseDrift found above stays set when the settings comparison fails, so error and
        // releaseDrift can occur together.
        if (!diff.ok) {
            drift.error = diff.error;
            return drift;
        }
        drift.settings = diff.DifferingRows();
        drift.notes = diff.notes;
    }
    return drift;
}

// Reports differences only, not drift.error: an empty list shows a match only when error is empty
// as well.
QStringList DriftLines(const ModuleDrift& drift)
{
    QStringList lines;
    if (drift.releaseDrift)
        lines << QCoreApplication::translate("FleetManifest", "release %1 -> %2").arg(drift.installed, drift.wanted);
    // A leading underscore is dropped from the key: _Gain with left text low (1) and right text
    // high (3) reads "Gain low (1) -> high (3)".
    for (const SettingsDiff::Row& r : drift.settings)
        lines << QCoreApplication::translate("FleetManifest", "%1 %2 (%3) -> %4 (%5)")
                     .arg(r.key.startsWith(QLatin1Char('_')) ? r.key.mid(1) : r.key, r.leftText)
                     .arg(r.left)
                     .arg(r.rightText)
                     .arg(r.right);
    return lines;
}

}
