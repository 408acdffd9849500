/*
 * Turns the command line into one CliOptions value and hands it to RunCliCommand(), whose result
 * becomes the exit code unless a signal arrived. Options are registered first, then parsed, then
 * copied and checked group by group; the first fault found prints a message and returns kExitUsage
 * before any command starts. Some choices go to process-wide switches as well as, or instead of,
 * the options: plain-text ports, updates without a claim, and the run mode. These have to be set
 * before RunCliCommand(), because the command runs under them.
 */
#include "app/Translations.h"
#include "cli/CliCommands.h"
#include "cli/CliOutput.h"
#include "cli/CliSignals.h"
#include "engine/RunMode.h"
#include "link/PortUrl.h"
#include "link/UpdateClaim.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace
{

// The texts of this file, in the user's language.
struct Text
{
    // Gives tr() the context "CliMain" without a QObject. The marked help text below names the
    // same context; if the two differed, its translation would not be found.
    Q_DECLARE_TR_FUNCTIONS(CliMain)
};

// The macro marks the text for translation and leaves it in English, since no translator is
// installed yet when this constant is initialised. The lookup happens in main(), through
// Text::tr(kCommandHelp).
const char* const kCommandHelp = QT_TRANSLATE_NOOP(
    "CliMain",
    "Commands:\n"
    "  list                  find the attached modules (one line per module: entry, serial)\n"
    "  info                  identify the module: status, identity, versions, releases\n"
    "  doctor [--udev-rule | --ser2net]\n"
    "                        check ports, permissions and the installation; say what to fix\n"
    "                        (--udev-rule: print the udev rule for the modules attached now;\n"
    "                        --ser2net: print a port server configuration serving them)\n"
    "  get [KEY]             the settings of the connected model\n"
    "  set KEY VALUE         change one setting (number or list entry text) and write it\n"
    "  save FILE             save the model's settings to a settings file\n"
    "  load FILE             load a settings file and write it to the module\n"
    "  revert                restore factory settings on the module\n"
    "  diff FILE | diff FILE1 FILE2 | diff --defaults\n"
    "                        the settings that differ between the module and a file, two\n"
    "                        files, or the module and its factory settings (exit 0 equal,\n"
    "                        1 different, 2 error)\n"
    "  regs [COUNT]          read status registers 0..COUNT-1\n"
    "  poke ADDR VALUE       write one status register (hex; developer mode)\n"
    "  update [--force] [--yes] [--allow-older] [--no-update-claim]\n"
    "                        bring the module to the newest release for its board\n"
    "                        (--allow-older: also when that is older than the module's)\n"
    "  fleet list|update|apply FILE|revert\n"
    "                        every attached module at once, each followed by its serial number\n"
    "                        (update [--serial SN ...] [--force] [--yes] [--skip-live];\n"
    "                        --serial may repeat; --manifest MANIFEST: also the modules\n"
    "                        of the port servers its [host NAME] sections name)\n"
    "  fleet check MANIFEST  every module against the manifest: what drifted, what is missing\n"
    "                        (on this machine's ports and on every [host NAME]'s)\n"
    "  fleet enforce MANIFEST [--yes] [--skip-live]\n"
    "                        bring every module to its manifest: updates, then settings\n"
    "  identity [--name N] [--type T] [--assembly A] [--serial-number S]\n"
    "                        program the module's identity (type, assembly and serial\n"
    "                        number need manufacturing mode)\n"
    "  history [--serial SN] what was done to modules: updates, settings, identity\n"
    "  report [FILE]         write a support report (FILE.tar.gz, or a folder with --dir DIR)\n"
    "                        of every module a discovery pass finds; only reads from modules\n"
    "Without --port or --serial the module a discovery pass selects is used.\n"
    "--record FILE writes what the command did (every exchange with a module) for\n"
    "calyx-sim --replay FILE.\n");

}

// Returns kExitUsage for a command line refused here, kExitOk after printing the help,
// kExitFailure once a signal was received, and otherwise the command's own code.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Qt derives the default places of settings and application data from these two names, so they
    // are set before other code can ask for them. Changing either one makes Qt look in a different
    // place.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvex"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvex Calyx"));
    // Has to come before the options are built: their descriptions are translated as they are
    // constructed, and a translator installed later would leave them in English.
    Translations::Install(&app);

    QCommandLineParser parser;
    parser.setApplicationDescription(Text::tr("Configures and updates video converter modules.\n\n")
                                     + Text::tr(kCommandHelp));
    parser.addHelpOption();
    // The "%1" in this text is meant for the reader. No arg() is applied to it, so it is printed
    // as it stands.
    const QCommandLineOption portsOption(QStringLiteral("ports"),
        Text::tr("Device name pattern, \"%1\" = port number (default: CALYX_PORT_PATTERN, else /dev/ttyACM%1), "
                 "or the URL of a port server's ports: rfc2217://HOST:400%1, rfc2217+tls://HOST:400%1?ca=FILE."),
        QStringLiteral("PATTERN"));
    const QCommandLineOption portOption(QStringLiteral("port"), Text::tr("The port to use (0-9)."), QStringLiteral("N"));
    const QCommandLineOption baseOption(QStringLiteral("base"),
        Text::tr("Installation folder holding types/ (default: the current directory)."), QStringLiteral("DIR"));
    // The last argument is the default value, so value() yields "user" when --mode is left out and
    // the mode check further down needs no separate case for that.
    const QCommandLineOption modeOption(QStringLiteral("mode"),
        Text::tr("Run mode: user, manufacturing or developer (default user)."), QStringLiteral("MODE"),
        QStringLiteral("user"));
    const QCommandLineOption jsonOption(QStringLiteral("json"),
        Text::tr("Print one JSON document on stdout (update: JSON Lines events and a final result)."));
    const QCommandLineOption nameOption(QStringLiteral("name"), Text::tr("identity: module name."), QStringLiteral("N"));
    const QCommandLineOption typeOption(QStringLiteral("type"), Text::tr("identity: module type."), QStringLiteral("T"));
    const QCommandLineOption assemblyOption(QStringLiteral("assembly"), Text::tr("identity: board assembly number."), QStringLiteral("A"));
    // This is a serial number to program into a module, whereas --serial below picks the module to
    // work on. They end up in different fields of the options.
    const QCommandLineOption serialNumberOption(QStringLiteral("serial-number"), Text::tr("identity: serial number."), QStringLiteral("S"));
    const QCommandLineOption serialOption(QStringLiteral("serial"),
        Text::tr("Discover the modules and use the one with this serial number."), QStringLiteral("SN"));
    const QCommandLineOption forceOption(QStringLiteral("force"), Text::tr("update: also when the module is up to date."));
    const QCommandLineOption yesOption(QStringLiteral("yes"), Text::tr("update: do not ask for confirmation."));
    const QCommandLineOption modelOption(QStringLiteral("model"),
        Text::tr("update: the module type (KITE-3G, MOTH2, KITE-3D) of a module in its safe-boot firmware "
                       "that no recovery record is proven to be (with --serial: the module of that record)."),
        QStringLiteral("TYPE"));
    const QCommandLineOption noRecordOption(QStringLiteral("no-recovery-record"),
        Text::tr("update: go ahead when the recovery record cannot be written (a module cut off in its "
                 "safe-boot firmware then has to be named with --model)."));
    const QCommandLineOption reconnectWaitOption(QStringLiteral("reconnect-wait"),
        Text::tr("update: seconds to wait for the module after its reboot (default 15)."), QStringLiteral("SECONDS"));
    const QCommandLineOption allowOlderOption(QStringLiteral("allow-older"),
        Text::tr("update: with --yes, also install a release older than the module's."));
    parser.addOptions({portsOption, portOption, serialOption, baseOption, modeOption, jsonOption, nameOption,
                       typeOption, assemblyOption, serialNumberOption, forceOption, yesOption, allowOlderOption, modelOption});
    const QCommandLineOption dirOption(QStringLiteral("dir"), Text::tr("report: write a folder instead of an archive."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption recordOption(QStringLiteral("record"),
        Text::tr("Write the command's exchanges and messages to FILE (for calyx-sim --replay)."), QStringLiteral("FILE"));
    const QCommandLineOption defaultsOption(QStringLiteral("defaults"),
        Text::tr("diff: compare the module with its factory settings."));
    const QCommandLineOption skipLiveOption(QStringLiteral("skip-live"),
        Text::tr("fleet update/enforce: leave modules that carry live video for a later run."));
    const QCommandLineOption udevRuleOption(QStringLiteral("udev-rule"),
        Text::tr("doctor: print the udev rule for the modules attached now."));
    const QCommandLineOption noClaimOption(QStringLiteral("no-update-claim"),
        Text::tr("update, fleet update: run also when the claim that keeps other Calyx programs off the module "
                 "cannot be taken (no private folder for it)."));
    const QCommandLineOption insecureOption(QStringLiteral("insecure"),
        Text::tr("Allow plain-text rfc2217:// URLs to hosts other than this one (anyone on the network between "
                 "can read and change what is sent)."));
    const QCommandLineOption ser2netOption(QStringLiteral("ser2net"),
        Text::tr("doctor: print a ser2net configuration that serves the modules attached here to the desks "
                 "(TLS; plain text with --insecure)."));
    const QCommandLineOption manifestOption(QStringLiteral("manifest"),
        Text::tr("fleet list/update/apply/revert: also the port servers of the manifest's [host NAME] sections."),
        QStringLiteral("MANIFEST"));
    parser.addOptions({dirOption, recordOption, defaultsOption, skipLiveOption, noClaimOption, udevRuleOption,
                       insecureOption, ser2netOption, manifestOption});
    // Every option has to be registered before parse(), which reports an unregistered name as an
    // unknown option. A new option therefore needs both its declaration and a place in one of
    // these lists.
    parser.addOptions({noRecordOption, reconnectWaitOption});
    // This only describes the argument in the help text. The parser does not insist on it, which
    // is why an empty command is checked for separately below.
    parser.addPositionalArgument(QStringLiteral("command"), Text::tr("The command and its arguments."),
                                 QStringLiteral("COMMAND [ARGS...]"));

    // parse() reports a failure to the caller, while process() would print the message and exit by
    // itself. This way the text goes through CliOutput and the exit code is ours.
    if (!parser.parse(QCoreApplication::arguments())) {
        CliOutput::Err(parser.errorText());
        return kExitUsage;
    }
    // Handled before any value is checked, so "--help --port 99" still prints the help. parse()
    // does not act on the option by itself.
    if (parser.isSet(QStringLiteral("help"))) {
        CliOutput::Out(parser.helpText());
        return kExitOk;
    }

    CliOptions options;
    options.ports = parser.value(portsOption);
    // Checked only when the option was given: an empty value from a missing --ports means that the
    // default pattern applies, and it would fail this test.
    if (parser.isSet(portsOption) && !options.ports.contains(QLatin1String("%1"))) {
        CliOutput::Err(Text::tr("--ports needs \"%1\" where the port number goes, e.g. /dev/ttyACM%1"));
        return kExitUsage;
    }
    if (parser.isSet(portsOption) && PortUrl::IsUrl(options.ports)) {
        QString why;
        if (!PortUrl::Parse(options.ports, &why)) {
            // Both values go into one arg() call on purpose. The pattern contains "%1" itself, and
            // with two chained calls the second would put the reason into the pattern instead of
            // replacing "%2".
            CliOutput::Err(Text::tr("--ports %1: %2").arg(options.ports, why));
            return kExitUsage;
        }
    }
    // Given both to the port layer as a switch and, on the next line, to the options for the
    // command itself.
    PlainTextPorts::SetAllowed(parser.isSet(insecureOption));
    options.insecure = parser.isSet(insecureOption);
    options.ser2net = parser.isSet(ser2netOption);
    options.base = parser.value(baseOption);
    options.dir = parser.value(dirOption);
    options.record = parser.value(recordOption);
    options.manifest = parser.value(manifestOption);
    options.udevRule = parser.isSet(udevRuleOption);
    options.json = parser.isSet(jsonOption);
    options.force = parser.isSet(forceOption);
    options.yes = parser.isSet(yesOption);
    options.allowOlder = parser.isSet(allowOlderOption);
    options.model = parser.value(modelOption);
    options.noRecoveryRecord = parser.isSet(noRecordOption);
    if (parser.isSet(reconnectWaitOption)) {
        bool ok = false;
        // toInt() gives 0 for text that is not a number, and the flag tells that apart from a
        // typed 0. Both are refused: 1 and 3600 are the outermost values accepted. Without the
        // option the field keeps its initial value.
        options.reconnectWaitSeconds = parser.value(reconnectWaitOption).toInt(&ok);
        if (!ok || options.reconnectWaitSeconds < 1 || options.reconnectWaitSeconds > 3600) {
            CliOutput::Err(Text::tr("--reconnect-wait needs a number of seconds from 1 to 3600"));
            return kExitUsage;
        }
    }
    options.defaults = parser.isSet(defaultsOption);
    options.skipLive = parser.isSet(skipLiveOption);
    UpdateClaim::SetUnclaimedUpdatesAllowed(parser.isSet(noClaimOption));
    if (parser.isSet(serialOption))
        options.serial = parser.value(serialOption);
    // For a repeated option value() returns the last one and values() returns them all. "--serial
    // A --serial B" thus gives serial B and serials A, B; the check after the command is known
    // refuses this for anything but fleet.
    options.serials = parser.values(serialOption);
    if (parser.isSet(portOption)) {
        bool ok = false;
        // Port 0 is valid, so the conversion flag is needed to keep "--port x", which also
        // converts to 0, from selecting it. The checks below take a port of 0 or more to mean that
        // one was given.
        options.port = parser.value(portOption).toInt(&ok);
        if (!ok || options.port < 0 || options.port > 9) {
            CliOutput::Err(Text::tr("--port needs a port number from 0 to 9"));
            return kExitUsage;
        }
    }
    // With --model, --serial names the module in safe boot on --port (the
    // record it is recovered by); otherwise the two exclude each other.
    if (options.port >= 0 && !options.serial.isEmpty() && options.model.isEmpty()) {
        CliOutput::Err(Text::tr("--port and --serial exclude each other (except with --model)"));
        return kExitUsage;
    }
    // The comparison is exact and case-sensitive, so "User" is refused. The numbers are the run
    // mode values later copied to gRunMode; 1 is not reachable from the command line.
    const QString mode = parser.value(modeOption);
    if (mode == QLatin1String("user"))
        options.runMode = 0;
    else if (mode == QLatin1String("manufacturing"))
        options.runMode = 2;
    else if (mode == QLatin1String("developer"))
        options.runMode = 3;
    else {
        CliOutput::Err(Text::tr("--mode must be user, manufacturing or developer"));
        return kExitUsage;
    }
    // The identity fields are copied only when their option is present, so a field nobody named
    // keeps its initial state.
    if (parser.isSet(nameOption))
        options.name = parser.value(nameOption);
    if (parser.isSet(typeOption))
        options.type = parser.value(typeOption);
    if (parser.isSet(assemblyOption))
        options.assembly = parser.value(assemblyOption);
    if (parser.isSet(serialNumberOption))
        options.serialNumber = parser.value(serialNumberOption);

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        CliOutput::Err(Text::tr("No command given.\n") + parser.helpText());
        return kExitUsage;
    }
    // The first positional argument is the command and the rest are its arguments: "fleet update
    // --yes" gives the command "fleet", the single argument "update" and the yes flag. With the
    // command alone, mid(1) is an empty list.
    options.command = positional.first();
    options.args = positional.mid(1);
    // This has to wait until the command is known, since several serial numbers are acceptable for
    // fleet alone.
    if (options.serials.size() > 1 && options.command != QLatin1String("fleet")) {
        CliOutput::Err(Text::tr("--serial may be given once (more than once only for fleet)"));
        return kExitUsage;
    }
    if (options.port >= 0 && options.command == QLatin1String("fleet")) {
        CliOutput::Err(Text::tr("fleet finds every module itself; use --serial to choose modules"));
        return kExitUsage;
    }

    gRunMode = options.runMode;
    // Installed only now, so a signal during option parsing still ends the program in the default
    // way. From here on the first one is merely counted, and the command has to look for it.
    InstallInterruptHandler();
    const int code = RunCliCommand(options);
    // The count is never reset, so a signal at any time during the command turns the exit code
    // into kExitFailure, even when the command itself returned success.
    if (CliInterrupted()) {
        CliOutput::Err(Text::tr("Interrupted."));
        return kExitFailure;
    }
    return code;
}
