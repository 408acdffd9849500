<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CDeviceController</name>
    <message>
        <source>Looking for devices - please wait.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot discover while currently connected!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CliCommands</name>
    <message>
        <source>Discovery did not finish.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>port %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No module with serial number %1 found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Busy (in use by another program), so not checked: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (port %2, %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status:            %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:              %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type:              %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name:              %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Board assembly:    %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial number:     %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Release:           %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installed release: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Desired release:   %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Safe boot:         %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application:       %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run state:         %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>safe boot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FPGA %1:            %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Lookup table %1:  %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>usage: calyx-cli %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COUNT must be 1 to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading the status registers failed: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>poke needs --mode developer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADDR must be a hexadecimal register number 0 to 3f, VALUE a hexadecimal byte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing register %1 failed: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--type, --assembly and --serial-number need --mode manufacturing or developer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module runs its safe-boot firmware; its identity cannot be set until an application is installed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>update asks for confirmation on a terminal; use --yes to go ahead without asking.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A Release Version must be selected! No release of this module type fits the module.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installed release %1, desired release %2, %3 item(s) to update.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your converter appears to be up to date.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (error %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interrupted - cancelling the update...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update did not finish.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installed release now: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;. See calyx-cli --help.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CliDiagnose</name>
    <message>
        <source>the folder of the module types does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CliFleet</name>
    <message>
        <source>usage: calyx-cli fleet list | update [--serial SN ...] [--force] [--yes] | apply FILE [--serial SN ...] | revert [--serial SN ...]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--record writes one module&apos;s exchanges; it does not go with fleet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fleet update asks for confirmation on a terminal; use --yes to go ahead without asking.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interrupted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discovery did not finish.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No module with serial number %1 found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Orvex converter modules found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None of the modules asked for was found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No release of this module type fits the module.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up to date.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interrupted - cancelling every update...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update did not finish.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds no settings for a %2 module.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Factory settings restored.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings written.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CliInteraction</name>
    <message>
        <source>Continue? [y/N] </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CliMain</name>
    <message>
        <source>Commands:
  list                  find the attached modules (one line per module: entry, serial)
  info                  identify the module: status, identity, versions, releases
  doctor                check ports, permissions and the installation; say what to fix
  get [KEY]             the settings of the connected model
  set KEY VALUE         change one setting (number or list entry text) and write it
  save FILE             save the model&apos;s settings to a settings file
  load FILE             load a settings file and write it to the module
  revert                restore factory settings on the module
  regs [COUNT]          read status registers 0..COUNT-1
  poke ADDR VALUE       write one status register (hex; developer mode)
  update [--force] [--yes]
                        bring the module to the newest release for its board
  fleet list|update|apply FILE|revert
                        every attached module at once, each followed by its serial number
                        (update [--serial SN ...] [--force] [--yes]; --serial may repeat)
  identity [--name N] [--type T] [--assembly A] [--serial-number S]
                        program the module&apos;s identity (type, assembly and serial
                        number need manufacturing mode)
  report [FILE]         write a support report (FILE.tar.gz, or a folder with --dir DIR)
                        of every module a discovery pass finds; only reads from modules
Without --port or --serial the module a discovery pass selects is used.
--record FILE writes what the command did (every exchange with a module) for
calyx-sim --replay FILE.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configures and updates video converter modules.

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device name pattern, &quot;%1&quot; = port number (default: CALYX_PORT_PATTERN, else /dev/ttyACM%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The port to use (0-9).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installation folder holding types/ (default: the current directory).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run mode: user, manufacturing or developer (default user).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print one JSON document on stdout (update: JSON Lines events and a final result).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>identity: module name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>identity: module type.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>identity: board assembly number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>identity: serial number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discover the modules and use the one with this serial number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>update: also when the module is up to date.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>update: do not ask for confirmation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>report: write a folder instead of an archive.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write the command&apos;s exchanges and messages to FILE (for calyx-sim --replay).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The command and its arguments.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--ports needs &quot;%1&quot; where the port number goes, e.g. /dev/ttyACM%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--port needs a port number from 0 to 9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--port and --serial exclude each other</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--mode must be user, manufacturing or developer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No command given.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--serial may be given once (more than once only for fleet)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fleet finds every module itself; use --serial to choose modules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interrupted.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CliReport</name>
    <message>
        <source>usage: calyx-cli report [FILE] | calyx-cli --dir DIR report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No module was found; the report says so.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The recording could not be written to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CliSettings</name>
    <message>
        <source>The connected module has no settings (module type %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown setting &quot;%1&quot; for %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module&apos;s settings could not be read (%1); no values to show.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a value of %2; choose one of: %3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DataConfigAdvice</name>
    <message>
        <source>module type %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (module type %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module has no module type yet: set it on the Info tab in manufacturing mode.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The support folder of %1 is missing: install it below %2 (a folder holding its assembly.xml and module type files), then look for the module again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The description of %1 in %2 could not be loaded for the module&apos;s release: check that folder&apos;s assembly.xml and module type files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module&apos;s settings could not be read.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DevicePage</name>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Info</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceSettingsFile</name>
    <message>
        <source>Cannot open file %1:
%2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings could not be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a settings file: it holds %2 bytes, a settings file at most %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a settings file: it holds more than %2 bytes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a settings file: it cannot be read as one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds no settings for a %2 module: the group [%2] is missing.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DiscoverThread</name>
    <message>
        <source>Looking for devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Orvex Converter Devices found</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FailureText</name>
    <message>
        <source>the module did not answer in time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the module reported a failure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the firmware file could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the module&apos;s reply was malformed or a refusal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the module has no memory for the transfer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no such interface on the module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the FPGA did not accept its image (status 0xFA)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the module is not running its controller application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the module refused to reboot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the FPGA did not accept its image (status 0xF9)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the FPGA did not accept its image (status 0xF8)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the module stayed busy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no release is selected for the module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the release names an FPGA that the module type lacks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the update was cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown failure (code %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the module refused the request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the module&apos;s reply was malformed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IdentityText</name>
    <message>
        <source>name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>assembly number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>serial number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module stores a %1 of 1 to %2 characters: letters A-Z and a-z, digits, spaces and the punctuation of plain ASCII (no accents or other scripts).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The %1 is empty; nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module cannot store %1 in its %2 (plain ASCII letters, digits, spaces and punctuation only); nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The %1 &quot;%2&quot; has %3 characters; the module stores at most %4. Nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>untitled</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InfoTabUi</name>
    <message>
        <source>Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assembly:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recall</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InputChecks</name>
    <message>
        <source>A module type number from 0 to %1, or KITE-3G, MOTH2 or KITE-3D.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was written: the register address &quot;%1&quot; is not a hexadecimal number (0 to 3f).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was written: the register address %1 is above 3f.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was written: the value &quot;%1&quot; is not a hexadecimal number (0 to ff).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was written: the value %1 is above ff.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Kite3dStatus</name>
    <message>
        <source>No Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top Bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame Packed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Side by Side</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel %1+%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Audio</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Kite3dUi</name>
    <message>
        <source>Unknown Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Flip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1080i29.97</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flip Horiz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI In 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI In 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Model Kite-3D</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HDMI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>R</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>L</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI 3D</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-SS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3D</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>YCbCr 10Bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SMPTE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 Ch Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI Select:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI 2 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3D SDI 1+2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Flip:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Horiz/Vert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right Flip:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3D Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Side by Side</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top Bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame Packed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protocol:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DVI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Space:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB 8Bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB 10Bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB Range:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HDMI Audio:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Analog Audio:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 1+2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 3+4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 5+6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 7+8</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KiteStatus</name>
    <message>
        <source>No Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video Mismatch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interlaced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Progressive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dual Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3Gb Enabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link Enabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link Disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KiteUi</name>
    <message>
        <source>Unknown Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link Enabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1080i59.94</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link Disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI-INPUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LINK A</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI INPUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LINK B</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Model Kite-3G</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HDMI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>R</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>L</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>444 RGB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SMPTE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24 Bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Space:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>YCbCr</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XYZ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bit Depth:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 Bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB Range:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video Format:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Progressive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interlaced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PsF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3G-B Mode:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dual Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2xHD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>422 YCbCr</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>444 YCbCr</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20/30 Bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>36 Bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HDMI/DVI:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DVI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2xHD Channel:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2K Center Cut:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Analog Audio:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ch 1+2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ch 3+4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ch 5+6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ch 7+8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HDMI Audio:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 Channel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open a device settings file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save device settings to file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Revert to Factory Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh device list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut the current selection&apos;s contents to the clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy the current selection&apos;s contents to the clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste the clipboard&apos;s contents into the current selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;User</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put application into User mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Manufacturing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put application into Manufacturing mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Developer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put application into Developer mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the application&apos;s About box</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calyx cannot close while a firmware update is running. Wait until the update has finished.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orvex Calyx</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:%1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QMessageBox::question()</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Support Report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Support reports (*.tar.gz)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Device Settings to File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Setup File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Orvex Calyx&lt;/b&gt; %1&lt;p&gt;Configures and updates Orvex video converter modules attached by USB.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing register %1 failed with error %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindowUi</name>
    <message>
        <source>Orvex Calyx</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Global status information goes here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Registers:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Values:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>00</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calyx control disabled by dipswitch 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Support &amp;Report...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save a report of the modules, the installation and what happened, for the people who help</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ModuleAnswerState</name>
    <message>
        <source>The module on port %1 is not answering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>: it stays busy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module on port %1 is answering again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ModuleSession</name>
    <message>
        <source>No Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected to module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection to module failed: (</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected to module: (</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown connection error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changing Module data disabled during firmware update.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manufacturing - Power Cycle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manufacturing - First Birthday Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manufacturing - FPGA Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manufacturing - Set Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version: %1  Sn: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A Release Version must be selected!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;p&gt;Are you sure you want to update Converter firmware?&lt;p&gt;This may take up to %1 minutes to complete. Do not unplug Converter during this operation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;p&gt;Your converter appears to be up to date. Update anyway?&lt;p&gt;This may take up to %1 minutes to complete. Do not unplug Converter during this operation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Module Name failed with error %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Assembly ID failed with error %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Serial ID failed with error %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid value for module type ID (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No release assembly is available for the selected module type.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Module Type ID command failed with error %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was written: no module is connected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No module is connected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connected module has no settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module type description defines no parameter block for the settings; nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module&apos;s settings could not be read (%1); nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no module is connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the module type description defines no parameter block for the settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing the settings to the module failed: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module&apos;s settings could not be read back (%1); the page shows the settings read last.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown setting &quot;%1&quot; for %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No module is connected: there are no settings to save. No file was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connected module has no settings to save. No file was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module&apos;s settings could not be read (%1); nothing was saved.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Moth2Status</name>
    <message>
        <source>Native</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anamorphic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 Channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 Channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel %1+%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scale</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SD-Anamorphic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Audio</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Moth2Ui</name>
    <message>
        <source>Unknown Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1080i59.94</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HD-SDI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>INPUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Model MOTH2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DVI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>R</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>L</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1080i</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60/59.94</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(1920x1080i)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1:1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HDMI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deep-Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>444 YCbCr</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SMPTE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 Channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SD-Anamorphic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Space:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>422 YCbCr</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>444 RGB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deep Color:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB Range:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scaling:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scale</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SD Format:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anamorphic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Standard:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frame Rate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HDMI/DVI:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HDMI Channel:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Analog Channel:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 1+2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 3+4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>channel 5+6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel 7+8</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PortHintBar</name>
    <message>
        <source>Dismiss</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReconnectThread</name>
    <message>
        <source>Connection in progress - Module reconnect FAILED!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Module update FAILED!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnect failed: port %1 is busy (another program is using it).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another module answered; the module under update (%1) did not come back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rebooting the module...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected to the module.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SetConfigHeaderThread</name>
    <message>
        <source>Configuring the module...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Module configure FAILED!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Module configure succeeded</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsListText</name>
    <message>
        <source>Code %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings loaded; values outside their lists (shown as &quot;Code N&quot;): %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StatusCodes</name>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protocol mismatch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bad read of Module Type ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Module Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bad Module Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No module information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bad FPGA version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data config disabled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type Support Not Installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wrong module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown error code</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SupportReport</name>
    <message>
        <source>Support report written to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The support report could not be written to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnavailablePorts</name>
    <message>
        <source>%1, pid %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PID %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another Calyx process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The module %1 is being updated by %2; it is left alone until that update has ended.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:%1 (busy: held by another program)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:%1 (busy: %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:%1 (being updated by PID %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:%1 (being updated by another Calyx process)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnknownPage</name>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Device</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UnknownUi</name>
    <message>
        <source>Unknown Device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateCNCAppThread</name>
    <message>
        <source>Updating CNC Application...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update of CNC Application FAILED!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update of CNC Application succeeded!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateCleanupThread</name>
    <message>
        <source>Manufacturing - Power Cycle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manufacturing - Update Complete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Succeeded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update failed: %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdatePreflight</name>
    <message>
        <source>Update refused: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the release names no file for the %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2) does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2) is not a regular file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2) is empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2) holds %3 bytes; the %2 may hold at most %4 bytes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2) cannot be read: %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>controller application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>module type description</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no reader for module type descriptions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the module type description %1 of release %2 cannot be read: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>release %1 names FPGA %2, which its module type description %3 lacks.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FPGA %1 image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lookup table %1 of FPGA %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateTabUi</name>
    <message>
        <source>Installed:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Desired:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Progress:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update message goes here.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
