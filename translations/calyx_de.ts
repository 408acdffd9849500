<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CRfc2217SerialIF</name>
    <message>
        <source>%1 is no usable port URL: %2</source>
        <translation>%1 ist keine brauchbare Port-URL: %2</translation>
    </message>
    <message>
        <source>%1: no such port</source>
        <translation>%1: diesen Port gibt es nicht</translation>
    </message>
    <message>
        <source>%1 is refused: a plain-text connection to another host can be read and changed on the way. Use rfc2217+tls://, or allow it with --insecure.</source>
        <translation>%1 wird abgelehnt: eine Klartextverbindung zu einem anderen Rechner kann unterwegs gelesen und verändert werden. rfc2217+tls:// verwenden oder sie mit --insecure erlauben.</translation>
    </message>
    <message>
        <source>the port server %1 did not answer</source>
        <translation>der Portserver %1 hat nicht geantwortet</translation>
    </message>
    <message>
        <source>network ports cannot be used: the gensio library could not be set up</source>
        <translation>Netzwerkports sind nicht nutzbar: die Bibliothek gensio ließ sich nicht einrichten</translation>
    </message>
    <message>
        <source>%1 is in use in this program</source>
        <translation>%1 wird in diesem Programm verwendet</translation>
    </message>
    <message>
        <source>%1 cannot be used: %2</source>
        <translation>%1 ist nicht nutzbar: %2</translation>
    </message>
    <message>
        <source>%1 cannot be reached: %2</source>
        <translation>%1 ist nicht erreichbar: %2</translation>
    </message>
    <message>
        <source>the port server %1 did not answer within %2 s</source>
        <translation>der Portserver %1 hat nicht innerhalb von %2 s geantwortet</translation>
    </message>
    <message>
        <source>opening %1 was cut short</source>
        <translation>das Öffnen von %1 wurde abgebrochen</translation>
    </message>
    <message>
        <source>the port server at %1 refused the connection: nothing serves that port</source>
        <translation>der Portserver %1 hat die Verbindung abgelehnt: diesen Port bedient nichts</translation>
    </message>
    <message>
        <source>the port server %1 closed the connection at once: the port is in use (by another desk or program), or the server refuses this host</source>
        <translation>der Portserver %1 hat die Verbindung sofort geschlossen: der Port ist belegt (von einem anderen Arbeitsplatz oder Programm), oder der Server weist diesen Rechner ab</translation>
    </message>
    <message>
        <source>the TLS connection to %1 failed: %2. Is the server&apos;s certificate signed by a certificate in %3?</source>
        <translation>die TLS-Verbindung zu %1 ist fehlgeschlagen: %2. Ist das Zertifikat des Servers von einem Zertifikat in %3 signiert?</translation>
    </message>
    <message>
        <source>the certificate of the port server %1 is not made out to %2: it may be another machine</source>
        <translation>das Zertifikat des Portservers %1 ist nicht auf %2 ausgestellt: es kann ein anderer Rechner sein</translation>
    </message>
    <message>
        <source>the server at %1 does not offer the serial port option (RFC 2217)</source>
        <translation>der Server %1 bietet die Option für serielle Ports (RFC 2217) nicht an</translation>
    </message>
    <message>
        <source>the port server %1 did not take the line settings 38400 baud 8N1</source>
        <translation>der Portserver %1 hat die Leitungseinstellungen 38400 Baud 8N1 nicht übernommen</translation>
    </message>
    <message>
        <source>the port server %1 closed the connection</source>
        <translation>der Portserver %1 hat die Verbindung geschlossen</translation>
    </message>
    <message>
        <source>the port server %1 answered: %2</source>
        <translation>der Portserver %1 antwortete: %2</translation>
    </message>
    <message>
        <source>the port server %1 did not confirm the line settings within %2 s</source>
        <translation>der Portserver %1 hat die Leitungseinstellungen nicht innerhalb von %2 s bestätigt</translation>
    </message>
    <message>
        <source>the port server %1 refused the line settings 38400 baud 8N1: %2</source>
        <translation>der Portserver %1 hat die Leitungseinstellungen 38400 Baud 8N1 abgelehnt: %2</translation>
    </message>
</context>
<context>
    <name>CatalogFiles</name>
    <message>
        <source>it is an absolute path; catalogs name files inside the installation</source>
        <translation>es ist ein absoluter Pfad; Kataloge nennen Dateien innerhalb der Installation</translation>
    </message>
    <message>
        <source>it names a parent folder (..); catalogs name files inside the installation</source>
        <translation>es nennt einen übergeordneten Ordner (..); Kataloge nennen Dateien innerhalb der Installation</translation>
    </message>
    <message>
        <source>it is a symbolic link that leads out of the installation (to %1)</source>
        <translation>es ist eine symbolische Verknüpfung, die aus der Installation hinausführt (nach %1)</translation>
    </message>
    <message>
        <source>it lies outside the type&apos;s folder %1</source>
        <translation>es liegt außerhalb des Ordners %1 des Typs</translation>
    </message>
</context>
<context>
    <name>CliCommands</name>
    <message>
        <source>--model %1 is not used: the module is %2, a %3, by its recovery record.</source>
        <translation>--model %1 wird nicht verwendet: Das Modul ist nach seinem Wiederherstellungseintrag %2, ein %3.</translation>
    </message>
    <message>
        <source>The module</source>
        <translation>Das Modul</translation>
    </message>
    <message>
        <source>Port %1: runs its safe-boot firmware; nothing shows which module it is.</source>
        <translation>Port %1: läuft mit seiner Safe-Boot-Firmware; nichts zeigt, welches Modul es ist.</translation>
    </message>
    <message>
        <source>Port %1: runs its safe-boot firmware; nothing shows which module it is (it might be %2).</source>
        <translation>Port %1: läuft mit seiner Safe-Boot-Firmware; nichts zeigt, welches Modul es ist (es könnte %2 sein).</translation>
    </message>
    <message>
        <source>%1 on port %2: installed release now %3.</source>
        <translation>%1 an Port %2: installiertes Release jetzt %3.</translation>
    </message>
    <message>
        <source>Discovery did not finish.</source>
        <translation>Die Gerätesuche wurde nicht abgeschlossen.</translation>
    </message>
    <message>
        <source>port %1 (%2)</source>
        <translation>Port %1 (%2)</translation>
    </message>
    <message>
        <source>No module with serial number %1 found.</source>
        <translation>Kein Modul mit der Seriennummer %1 gefunden.</translation>
    </message>
    <message>
        <source> Busy (in use by another program), so not checked: %1.</source>
        <translation> Belegt (von einem anderen Programm verwendet) und daher nicht geprüft: %1.</translation>
    </message>
    <message>
        <source>%1 (port %2, %3)</source>
        <translation>%1 (Port %2, %3)</translation>
    </message>
    <message>
        <source>Status:            %1</source>
        <translation>Status:             %1</translation>
    </message>
    <message>
        <source>Port:              %1</source>
        <translation>Port:               %1</translation>
    </message>
    <message>
        <source>Type:              %1 (%2)</source>
        <translation>Typ:                %1 (%2)</translation>
    </message>
    <message>
        <source>Name:              %1</source>
        <translation>Name:               %1</translation>
    </message>
    <message>
        <source>Board assembly:    %1</source>
        <translation>Baugruppe:          %1</translation>
    </message>
    <message>
        <source>Serial number:     %1</source>
        <translation>Seriennummer:       %1</translation>
    </message>
    <message>
        <source>Release:           %1</source>
        <translation>Release:            %1</translation>
    </message>
    <message>
        <source>Installed release: %1</source>
        <translation>Installiertes Release: %1</translation>
    </message>
    <message>
        <source>Desired release:   %1</source>
        <translation>Gewünschtes Release:   %1</translation>
    </message>
    <message>
        <source>Safe boot:         %1</source>
        <translation>Safe-Boot:          %1</translation>
    </message>
    <message>
        <source>Application:       %1</source>
        <translation>Anwendung:          %1</translation>
    </message>
    <message>
        <source>Run state:         %1 (%2)</source>
        <translation>Betriebszustand:    %1 (%2)</translation>
    </message>
    <message>
        <source>application</source>
        <translation>Anwendung</translation>
    </message>
    <message>
        <source>safe boot</source>
        <translation>Safe-Boot</translation>
    </message>
    <message>
        <source>FPGA %1:            %2</source>
        <translation>FPGA %1:             %2</translation>
    </message>
    <message>
        <source>  Lookup table %1:  %2</source>
        <translation>  Lookup-Tabelle %1: %2</translation>
    </message>
    <message>
        <source>usage: calyx-cli %1</source>
        <translation>Aufruf: calyx-cli %1</translation>
    </message>
    <message>
        <source>COUNT must be 1 to %1</source>
        <translation>COUNT muss zwischen 1 und %1 liegen</translation>
    </message>
    <message>
        <source>Reading the status registers failed: %1.</source>
        <translation>Das Lesen der Statusregister ist fehlgeschlagen: %1.</translation>
    </message>
    <message>
        <source>poke needs --mode developer</source>
        <translation>poke erfordert --mode developer</translation>
    </message>
    <message>
        <source>ADDR must be a hexadecimal register number 0 to 3f, VALUE a hexadecimal byte</source>
        <translation>ADDR muss eine hexadezimale Registernummer von 0 bis 3f sein, VALUE ein hexadezimales Byte</translation>
    </message>
    <message>
        <source>Writing register %1 failed: %2.</source>
        <translation>Das Schreiben von Register %1 ist fehlgeschlagen: %2.</translation>
    </message>
    <message>
        <source>--type, --assembly and --serial-number need --mode manufacturing or developer</source>
        <translation>--type, --assembly und --serial-number erfordern --mode manufacturing oder developer</translation>
    </message>
    <message>
        <source>The module runs its safe-boot firmware; its identity cannot be set until an application is installed.</source>
        <translation>Das Modul läuft mit seiner Safe-Boot-Firmware; seine Identität kann erst gesetzt werden, wenn eine Anwendung installiert ist.</translation>
    </message>
    <message>
        <source>update asks for confirmation on a terminal; use --yes to go ahead without asking.</source>
        <translation>update fragt im Terminal nach einer Bestätigung; mit --yes läuft es ohne Rückfrage.</translation>
    </message>
    <message>
        <source>A Release Version must be selected! No release of this module type fits the module.</source>
        <translation>Es muss eine Release-Version ausgewählt sein! Kein Release dieses Modultyps passt zum Modul.</translation>
    </message>
    <message>
        <source>Installed release %1, desired release %2, %3 item(s) to update.</source>
        <translation>Installiertes Release %1, gewünschtes Release %2, %3 Element(e) zu aktualisieren.</translation>
    </message>
    <message>
        <source>Your converter appears to be up to date.</source>
        <translation>Ihr Konverter scheint auf dem neuesten Stand zu sein.</translation>
    </message>
    <message>
        <source>Update cancelled.</source>
        <translation>Update abgebrochen.</translation>
    </message>
    <message>
        <source>%1 (error %2)</source>
        <translation>%1 (Fehler %2)</translation>
    </message>
    <message>
        <source>The update did not finish.</source>
        <translation>Das Update wurde nicht abgeschlossen.</translation>
    </message>
    <message>
        <source>Installed release now: %1</source>
        <translation>Jetzt installiertes Release: %1</translation>
    </message>
    <message>
        <source>Unknown command &quot;%1&quot;. See calyx-cli --help.</source>
        <translation>Unbekannter Befehl „%1“. Siehe calyx-cli --help.</translation>
    </message>
</context>
<context>
    <name>CliDiagnose</name>
    <message>
        <source>the folder of the module types does not exist</source>
        <translation>der Ordner der Modultypen existiert nicht</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine reguläre Datei</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>abgelehnt: %1</translation>
    </message>
</context>
<context>
    <name>CliDoctor</name>
    <message>
        <source>%1: the system shows no USB vendor and product ID for it, so no rule can name it.</source>
        <translation>%1: das System zeigt dafür keine USB-Hersteller- und -Produkt-ID, daher kann keine Regel es benennen.</translation>
    </message>
    <message>
        <source>No module was found, so there is nothing to write a rule for. Plug a module in and try again.</source>
        <translation>Es wurde kein Modul gefunden, für das eine Regel zu schreiben wäre. Ein Modul anschließen und erneut versuchen.</translation>
    </message>
    <message>
        <source>No rule was written: no module shows a USB vendor and product ID.</source>
        <translation>Es wurde keine Regel geschrieben: kein Modul zeigt eine USB-Hersteller- und -Produkt-ID.</translation>
    </message>
    <message>
        <source>No module answered; the rule names the ports that could not be opened. Make sure they are modules before installing it.</source>
        <translation>Kein Modul hat geantwortet; die Regel nennt die Ports, die nicht geöffnet werden konnten. Vor dem Installieren sicherstellen, dass es Module sind.</translation>
    </message>
    <message>
        <source>%1 names a port server: run &quot;calyx-cli doctor --ser2net&quot; on the host the modules are plugged into.</source>
        <translation>%1 nennt einen Portserver: „calyx-cli doctor --ser2net“ auf dem Rechner ausführen, an dem die Module stecken.</translation>
    </message>
    <message>
        <source>No module was found, so there is nothing to serve. Plug a module in and try again.</source>
        <translation>Es wurde kein Modul gefunden, es gibt also nichts zu bedienen. Ein Modul anschließen und erneut versuchen.</translation>
    </message>
</context>
<context>
    <name>CliFleetHosts</name>
    <message>
        <source>[host %1] %2 is refused: a plain-text connection to another host can be read and changed on the way. Use rfc2217+tls://, or allow it with --insecure.</source>
        <translation>[host %1] %2 wird abgelehnt: eine Klartextverbindung zu einem anderen Rechner kann unterwegs mitgelesen und verändert werden. rfc2217+tls:// verwenden oder sie mit --insecure erlauben.</translation>
    </message>
    <message>
        <source>%1: no module found at %2.</source>
        <translation>%1: kein Modul unter %2 gefunden.</translation>
    </message>
</context>
<context>
    <name>CliFleet</name>
    <message>
        <source>--record writes one module&apos;s exchanges; it does not go with fleet.</source>
        <translation>--record zeichnet den Austausch mit einem Modul auf; es lässt sich nicht mit fleet verwenden.</translation>
    </message>
    <message>
        <source>fleet update asks for confirmation on a terminal; use --yes to go ahead without asking.</source>
        <translation>fleet update fragt im Terminal nach einer Bestätigung; mit --yes läuft es ohne Rückfrage.</translation>
    </message>
    <message>
        <source>Interrupted.</source>
        <translation>Unterbrochen.</translation>
    </message>
    <message>
        <source>Discovery did not finish.</source>
        <translation>Die Gerätesuche wurde nicht abgeschlossen.</translation>
    </message>
    <message>
        <source>No module with serial number %1 found.</source>
        <translation>Kein Modul mit der Seriennummer %1 gefunden.</translation>
    </message>
    <message>
        <source>No Orvex converter modules found.</source>
        <translation>Keine Orvex-Konvertermodule gefunden.</translation>
    </message>
    <message>
        <source>None of the modules asked for was found.</source>
        <translation>Keines der angefragten Module wurde gefunden.</translation>
    </message>
    <message>
        <source>No release of this module type fits the module.</source>
        <translation>Kein Release dieses Modultyps passt zum Modul.</translation>
    </message>
    <message>
        <source>Up to date.</source>
        <translation>Aktuell.</translation>
    </message>
    <message>
        <source>Update cancelled.</source>
        <translation>Update abgebrochen.</translation>
    </message>
    <message>
        <source>Interrupted - cancelling every update...</source>
        <translation>Unterbrochen – alle Updates werden abgebrochen …</translation>
    </message>
    <message>
        <source>The update did not finish.</source>
        <translation>Das Update wurde nicht abgeschlossen.</translation>
    </message>
    <message>
        <source>%1 holds no settings for a %2 module.</source>
        <translation>%1 enthält keine Einstellungen für ein %2-Modul.</translation>
    </message>
    <message>
        <source>Factory settings restored.</source>
        <translation>Werkseinstellungen wiederhergestellt.</translation>
    </message>
    <message>
        <source>Settings written.</source>
        <translation>Einstellungen geschrieben.</translation>
    </message>
    <message>
        <source>usage: calyx-cli fleet [--manifest MANIFEST] list | update [--serial SN ...] [--force] [--yes] [--allow-older] | apply FILE [--serial SN ...] | revert [--serial SN ...] | check MANIFEST [--json] | enforce MANIFEST [--yes] [--allow-older] [--skip-live]</source>
        <translation>Aufruf: calyx-cli fleet [--manifest MANIFEST] list | update [--serial SN ...] [--force] [--yes] [--allow-older] | apply FILE [--serial SN ...] | revert [--serial SN ...] | check MANIFEST [--json] | enforce MANIFEST [--yes] [--allow-older] [--skip-live]</translation>
    </message>
</context>
<context>
    <name>CliInteraction</name>
    <message>
        <source>Continue? [y/N] </source>
        <translation>Fortfahren? [y/N] </translation>
    </message>
    <message>
        <source>Not updating: %1. --yes alone does not install an older release; add --allow-older to do so.</source>
        <translation>Kein Update: %1. --yes allein installiert kein älteres Release; dafür zusätzlich --allow-older angeben.</translation>
    </message>
</context>
<context>
    <name>CliMain</name>
    <message>
        <source>update: the module type (KITE-3G, MOTH2, KITE-3D) of a module in its safe-boot firmware that no recovery record is proven to be (with --serial: the module of that record).</source>
        <translation>update: der Modultyp (KITE-3G, MOTH2, KITE-3D) eines Moduls in seiner Safe-Boot-Firmware, für das kein Wiederherstellungseintrag erwiesen ist (mit --serial: das Modul dieses Eintrags).</translation>
    </message>
    <message>
        <source>update: seconds to wait for the module after its reboot (default 15).</source>
        <translation>update: Sekunden, die nach dem Neustart auf das Modul gewartet wird (Vorgabe 15).</translation>
    </message>
    <message>
        <source>update: go ahead when the recovery record cannot be written (a module cut off in its safe-boot firmware then has to be named with --model).</source>
        <translation>update: auch dann fortfahren, wenn der Wiederherstellungseintrag nicht geschrieben werden kann (ein Modul, das in seiner Safe-Boot-Firmware stehen bleibt, muss dann mit --model benannt werden).</translation>
    </message>
    <message>
        <source>--reconnect-wait needs a number of seconds from 1 to 3600</source>
        <translation>--reconnect-wait braucht eine Zahl von Sekunden von 1 bis 3600</translation>
    </message>
    <message>
        <source>--port and --serial exclude each other (except with --model)</source>
        <translation>--port und --serial schließen einander aus (außer mit --model)</translation>
    </message>
    <message>
        <source>Configures and updates video converter modules.

</source>
        <translation>Konfiguriert und aktualisiert Videokonvertermodule.

</translation>
    </message>
    <message>
        <source>The port to use (0-9).</source>
        <translation>Der zu verwendende Port (0–9).</translation>
    </message>
    <message>
        <source>Installation folder holding types/ (default: the current directory).</source>
        <translation>Installationsordner mit types/ (Vorgabe: das aktuelle Verzeichnis).</translation>
    </message>
    <message>
        <source>Run mode: user, manufacturing or developer (default user).</source>
        <translation>Betriebsart: user, manufacturing oder developer (Vorgabe: user).</translation>
    </message>
    <message>
        <source>Print one JSON document on stdout (update: JSON Lines events and a final result).</source>
        <translation>Ein JSON-Dokument auf stdout ausgeben (update: Ereignisse als JSON Lines und ein Endergebnis).</translation>
    </message>
    <message>
        <source>identity: module name.</source>
        <translation>identity: Modulname.</translation>
    </message>
    <message>
        <source>identity: module type.</source>
        <translation>identity: Modultyp.</translation>
    </message>
    <message>
        <source>identity: board assembly number.</source>
        <translation>identity: Baugruppennummer.</translation>
    </message>
    <message>
        <source>identity: serial number.</source>
        <translation>identity: Seriennummer.</translation>
    </message>
    <message>
        <source>Discover the modules and use the one with this serial number.</source>
        <translation>Module suchen und das mit dieser Seriennummer verwenden.</translation>
    </message>
    <message>
        <source>update: also when the module is up to date.</source>
        <translation>update: auch wenn das Modul aktuell ist.</translation>
    </message>
    <message>
        <source>update: do not ask for confirmation.</source>
        <translation>update: nicht nach Bestätigung fragen.</translation>
    </message>
    <message>
        <source>report: write a folder instead of an archive.</source>
        <translation>report: einen Ordner statt eines Archivs schreiben.</translation>
    </message>
    <message>
        <source>Write the command&apos;s exchanges and messages to FILE (for calyx-sim --replay).</source>
        <translation>Austausch und Meldungen des Befehls in FILE schreiben (für calyx-sim --replay).</translation>
    </message>
    <message>
        <source>The command and its arguments.</source>
        <translation>Der Befehl und seine Argumente.</translation>
    </message>
    <message>
        <source>--ports needs &quot;%1&quot; where the port number goes, e.g. /dev/ttyACM%1</source>
        <translation>--ports braucht „%1“ an der Stelle der Portnummer, z. B. /dev/ttyACM%1</translation>
    </message>
    <message>
        <source>--port needs a port number from 0 to 9</source>
        <translation>--port braucht eine Portnummer von 0 bis 9</translation>
    </message>
    <message>
        <source>--port and --serial exclude each other</source>
        <translation>--port und --serial schließen einander aus</translation>
    </message>
    <message>
        <source>--mode must be user, manufacturing or developer</source>
        <translation>--mode muss user, manufacturing oder developer sein</translation>
    </message>
    <message>
        <source>No command given.
</source>
        <translation>Kein Befehl angegeben.
</translation>
    </message>
    <message>
        <source>--serial may be given once (more than once only for fleet)</source>
        <translation>--serial darf nur einmal angegeben werden (mehrfach nur bei fleet)</translation>
    </message>
    <message>
        <source>fleet finds every module itself; use --serial to choose modules</source>
        <translation>fleet findet alle Module selbst; Module mit --serial auswählen</translation>
    </message>
    <message>
        <source>Interrupted.</source>
        <translation>Unterbrochen.</translation>
    </message>
    <message>
        <source>diff: compare the module with its factory settings.</source>
        <translation>diff: das Modul mit seinen Werkseinstellungen vergleichen.</translation>
    </message>
    <message>
        <source>fleet update/enforce: leave modules that carry live video for a later run.</source>
        <translation>fleet update/enforce: Module mit laufendem Live-Video für einen späteren Lauf auslassen.</translation>
    </message>
    <message>
        <source>doctor: print the udev rule for the modules attached now.</source>
        <translation>doctor: die udev-Regel für die jetzt angeschlossenen Module ausgeben.</translation>
    </message>
    <message>
        <source>update, fleet update: run also when the claim that keeps other Calyx programs off the module cannot be taken (no private folder for it).</source>
        <translation>update, fleet update: auch laufen, wenn sich die Sperre, die andere Calyx-Programme vom Modul fernhält, nicht setzen lässt (kein privater Ordner dafür).</translation>
    </message>
    <message>
        <source>update: the module type (KITE-3G, MOTH2, KITE-3D) of a module in its safe-boot firmware that Calyx has no recovery record of.</source>
        <translation>update: der Modultyp (KITE-3G, MOTH2, KITE-3D) eines Moduls in seiner Safe-Boot-Firmware, zu dem Calyx keinen Wiederherstellungsdatensatz hat.</translation>
    </message>
    <message>
        <source>update: with --yes, also install a release older than the module&apos;s.</source>
        <translation>update: mit --yes auch ein Release installieren, das älter ist als das des Moduls.</translation>
    </message>
    <message>
        <source>Commands:
  list                  find the attached modules (one line per module: entry, serial)
  info                  identify the module: status, identity, versions, releases
  doctor [--udev-rule | --ser2net]
                        check ports, permissions and the installation; say what to fix
                        (--udev-rule: print the udev rule for the modules attached now;
                        --ser2net: print a port server configuration serving them)
  get [KEY]             the settings of the connected model
  set KEY VALUE         change one setting (number or list entry text) and write it
  save FILE             save the model&apos;s settings to a settings file
  load FILE             load a settings file and write it to the module
  revert                restore factory settings on the module
  diff FILE | diff FILE1 FILE2 | diff --defaults
                        the settings that differ between the module and a file, two
                        files, or the module and its factory settings (exit 0 equal,
                        1 different, 2 error)
  regs [COUNT]          read status registers 0..COUNT-1
  poke ADDR VALUE       write one status register (hex; developer mode)
  update [--force] [--yes] [--allow-older] [--no-update-claim]
                        bring the module to the newest release for its board
                        (--allow-older: also when that is older than the module&apos;s)
  fleet list|update|apply FILE|revert
                        every attached module at once, each followed by its serial number
                        (update [--serial SN ...] [--force] [--yes] [--skip-live];
                        --serial may repeat; --manifest MANIFEST: also the modules
                        of the port servers its [host NAME] sections name)
  fleet check MANIFEST  every module against the manifest: what drifted, what is missing
                        (on this machine&apos;s ports and on every [host NAME]&apos;s)
  fleet enforce MANIFEST [--yes] [--skip-live]
                        bring every module to its manifest: updates, then settings
  identity [--name N] [--type T] [--assembly A] [--serial-number S]
                        program the module&apos;s identity (type, assembly and serial
                        number need manufacturing mode)
  history [--serial SN] what was done to modules: updates, settings, identity
  report [FILE]         write a support report (FILE.tar.gz, or a folder with --dir DIR)
                        of every module a discovery pass finds; only reads from modules
Without --port or --serial the module a discovery pass selects is used.
--record FILE writes what the command did (every exchange with a module) for
calyx-sim --replay FILE.
</source>
        <translation>Befehle:
  list                  die angeschlossenen Module finden (eine Zeile je Modul: Eintrag, Seriennummer)
  info                  das Modul identifizieren: Status, Identität, Versionen, Releases
  doctor [--udev-rule | --ser2net]
                        Ports, Berechtigungen und Installation prüfen; sagen, was zu beheben ist
                        (--udev-rule: die udev-Regel für die jetzt angeschlossenen Module ausgeben;
                        --ser2net: eine Portserver-Konfiguration ausgeben, die sie bereitstellt)
  get [KEY]             die Einstellungen des verbundenen Modells
  set KEY VALUE         eine Einstellung ändern (Zahl oder Text eines Listeneintrags) und schreiben
  save FILE             die Einstellungen des Modells in einer Einstellungsdatei speichern
  load FILE             eine Einstellungsdatei laden und in das Modul schreiben
  revert                die Werkseinstellungen des Moduls wiederherstellen
  diff FILE | diff FILE1 FILE2 | diff --defaults
                        die Einstellungen, die sich zwischen Modul und Datei, zwei Dateien
                        oder Modul und Werkseinstellungen unterscheiden (Exit-Code 0 gleich,
                        1 verschieden, 2 Fehler)
  regs [COUNT]          die Statusregister 0..COUNT-1 lesen
  poke ADDR VALUE       ein Statusregister schreiben (hex; Entwicklermodus)
  update [--force] [--yes] [--allow-older] [--no-update-claim]
                        das Modul auf das neueste Release für seine Baugruppe bringen
                        (--allow-older: auch wenn dieses älter ist als das des Moduls)
  fleet list|update|apply FILE|revert
                        alle angeschlossenen Module auf einmal, jedes gefolgt von seiner
                        Seriennummer (update [--serial SN ...] [--force] [--yes] [--skip-live];
                        --serial darf mehrfach angegeben werden; --manifest MANIFEST: auch die
                        Module der Portserver, die seine Abschnitte [host NAME] nennen)
  fleet check MANIFEST  jedes Modul gegen das Manifest prüfen: was abweicht, was fehlt
                        (an den Ports dieses Rechners und an denen jedes [host NAME])
  fleet enforce MANIFEST [--yes] [--skip-live]
                        jedes Modul auf sein Manifest bringen: erst Updates, dann Einstellungen
  identity [--name N] [--type T] [--assembly A] [--serial-number S]
                        die Identität des Moduls programmieren (Typ, Baugruppe und
                        Seriennummer erfordern den Fertigungsmodus)
  history [--serial SN] was mit Modulen geschehen ist: Updates, Einstellungen, Identität
  report [FILE]         einen Support-Bericht schreiben (FILE.tar.gz oder mit --dir DIR ein Ordner)
                        über jedes Modul, das eine Gerätesuche findet; liest nur aus den Modulen
Ohne --port oder --serial wird das Modul verwendet, das eine Gerätesuche auswählt.
--record FILE zeichnet auf, was der Befehl getan hat (jeden Austausch mit einem Modul),
für calyx-sim --replay FILE.
</translation>
    </message>
    <message>
        <source>Device name pattern, &quot;%1&quot; = port number (default: CALYX_PORT_PATTERN, else /dev/ttyACM%1), or the URL of a port server&apos;s ports: rfc2217://HOST:400%1, rfc2217+tls://HOST:400%1?ca=FILE.</source>
        <translation>Muster der Gerätenamen, „%1“ = Portnummer (Vorgabe: CALYX_PORT_PATTERN, sonst /dev/ttyACM%1), oder die URL der Ports eines Portservers: rfc2217://HOST:400%1, rfc2217+tls://HOST:400%1?ca=FILE.</translation>
    </message>
    <message>
        <source>Allow plain-text rfc2217:// URLs to hosts other than this one (anyone on the network between can read and change what is sent).</source>
        <translation>Klartext-URLs rfc2217:// zu anderen Rechnern als diesem erlauben (jeder im Netz dazwischen kann lesen und verändern, was gesendet wird).</translation>
    </message>
    <message>
        <source>doctor: print a ser2net configuration that serves the modules attached here to the desks (TLS; plain text with --insecure).</source>
        <translation>doctor: eine ser2net-Konfiguration ausgeben, die die hier angeschlossenen Module den Arbeitsplätzen bereitstellt (TLS; Klartext mit --insecure).</translation>
    </message>
    <message>
        <source>fleet list/update/apply/revert: also the port servers of the manifest&apos;s [host NAME] sections.</source>
        <translation>fleet list/update/apply/revert: auch die Portserver der Abschnitte [host NAME] des Manifests.</translation>
    </message>
    <message>
        <source>--ports %1: %2</source>
        <translation>--ports %1: %2</translation>
    </message>
</context>
<context>
    <name>CliReport</name>
    <message>
        <source>usage: calyx-cli report [FILE] | calyx-cli --dir DIR report</source>
        <translation>Aufruf: calyx-cli report [FILE] | calyx-cli --dir DIR report</translation>
    </message>
    <message>
        <source>No module was found; the report says so.</source>
        <translation>Es wurde kein Modul gefunden; der Bericht vermerkt das.</translation>
    </message>
    <message>
        <source>The recording could not be written to %1: %2</source>
        <translation>Die Aufzeichnung konnte nicht nach %1 geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>CliSettings</name>
    <message>
        <source>The connected module has no settings (module type %1).</source>
        <translation>Das verbundene Modul hat keine Einstellungen (Modultyp %1).</translation>
    </message>
    <message>
        <source>Unknown setting &quot;%1&quot; for %2.</source>
        <translation>Unbekannte Einstellung „%1“ für %2.</translation>
    </message>
    <message>
        <source>The module&apos;s settings could not be read (%1); no values to show.</source>
        <translation>Die Einstellungen des Moduls konnten nicht gelesen werden (%1); keine Werte anzuzeigen.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a value of %2; choose one of: %3</source>
        <translation>„%1“ ist kein Wert von %2; zur Auswahl stehen: %3</translation>
    </message>
</context>
<context>
    <name>CliStop</name>
    <message>
        <source>Stopping after the transfer under way (about %1 s); press Ctrl-C again to stop at once</source>
        <translation>Halte nach der laufenden Übertragung an (etwa %1 s); Strg-C noch einmal hält sofort an</translation>
    </message>
    <message>
        <source>Stopping after the application (about %1 s); press Ctrl-C again to stop at once</source>
        <translation>Anhalten, sobald die Anwendung geschrieben ist (etwa %1 s); erneut Ctrl-C drücken, um sofort anzuhalten</translation>
    </message>
    <message>
        <source>Interrupted - cancelling the update...</source>
        <translation>Unterbrochen – das Update wird abgebrochen …</translation>
    </message>
    <message>
        <source>Stopped at once: the module has no application now (its transfer was cut short) and runs its safe-boot firmware. Run calyx-cli update again to bring it back.</source>
        <translation>Sofort angehalten: Das Modul hat jetzt keine Anwendung (ihre Übertragung wurde abgebrochen) und läuft mit seiner Safe-Boot-Firmware. calyx-cli update erneut ausführen, um es wiederherzustellen.</translation>
    </message>
    <message>
        <source>Stopped at once: the module may not carry a whole release now. Run calyx-cli update again to finish it.</source>
        <translation>Sofort angehalten: Das Modul trägt jetzt womöglich kein vollständiges Release. calyx-cli update erneut ausführen, um es abzuschließen.</translation>
    </message>
</context>
<context>
    <name>CompareSettingsDialog</name>
    <message>
        <source>Compare with %1</source>
        <translation>Vergleich mit %1</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>Einstellung</translation>
    </message>
    <message>
        <source>Module</source>
        <translation>Modul</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>The module&apos;s settings could not be read (%1); there is nothing to compare.</source>
        <translation>Die Einstellungen des Moduls konnten nicht gelesen werden (%1); es gibt nichts zu vergleichen.</translation>
    </message>
    <message>
        <source>The connected module has no settings to compare.</source>
        <translation>Das verbundene Modul hat keine Einstellungen zum Vergleichen.</translation>
    </message>
    <message>
        <source>Settings of the module and of the file</source>
        <translation>Einstellungen des Moduls und der Datei</translation>
    </message>
    <message>
        <source>The module holds the settings of the file.</source>
        <translation>Das Modul hat die Einstellungen der Datei.</translation>
    </message>
    <message>
        <source>%1 of %2 settings differ. Check the ones to write and press Apply.</source>
        <translation>%1 von %2 Einstellungen weichen ab. Die zu schreibenden ankreuzen und „Übernehmen“ drücken.</translation>
    </message>
    <message>
        <source>%1 setting(s) of %2 written to the module.</source>
        <translation>%1 Einstellung(en) aus %2 in das Modul geschrieben.</translation>
    </message>
    <message>
        <source>The module was unplugged; its settings were not written.</source>
        <translation>Das Modul wurde abgezogen; seine Einstellungen wurden nicht geschrieben.</translation>
    </message>
</context>
<context>
    <name>DataConfigAdvice</name>
    <message>
        <source>module type %1</source>
        <translation>Modultyp %1</translation>
    </message>
    <message>
        <source>%1 (module type %2)</source>
        <translation>%1 (Modultyp %2)</translation>
    </message>
    <message>
        <source>The module has no module type yet: set it on the Info tab in manufacturing mode.</source>
        <translation>Das Modul hat noch keinen Modultyp: im Fertigungsmodus auf der Registerkarte „Info“ festlegen.</translation>
    </message>
    <message>
        <source>The support folder of %1 is missing: install it below %2 (a folder holding its assembly.xml and module type files), then look for the module again.</source>
        <translation>Der Support-Ordner von %1 fehlt: unter %2 installieren (ein Ordner mit seiner assembly.xml und den Modultyp-Dateien) und dann erneut nach dem Modul suchen.</translation>
    </message>
    <message>
        <source>The description of %1 in %2 could not be loaded for the module&apos;s release: check that folder&apos;s assembly.xml and module type files.</source>
        <translation>Die Beschreibung von %1 in %2 konnte für das Release des Moduls nicht geladen werden: assembly.xml und Modultyp-Dateien in diesem Ordner prüfen.</translation>
    </message>
    <message>
        <source>The module&apos;s settings could not be read.</source>
        <translation>Die Einstellungen des Moduls konnten nicht gelesen werden.</translation>
    </message>
</context>
<context>
    <name>DeviceListLocator</name>
    <message>
        <source>A search for modules is already running.</source>
        <translation>Eine Suche nach Modulen läuft bereits.</translation>
    </message>
</context>
<context>
    <name>DevicePage</name>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>green</source>
        <translation>grün</translation>
    </message>
    <message>
        <source>red</source>
        <translation>rot</translation>
    </message>
    <message>
        <source>amber</source>
        <translation>gelb</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>left eye</source>
        <translation>linkes Auge</translation>
    </message>
    <message>
        <source>right eye</source>
        <translation>rechtes Auge</translation>
    </message>
    <message>
        <source>flipped horizontally</source>
        <translation>horizontal gespiegelt</translation>
    </message>
    <message>
        <source>flipped vertically</source>
        <translation>vertikal gespiegelt</translation>
    </message>
    <message>
        <source>flipped horizontally and vertically</source>
        <translation>horizontal und vertikal gespiegelt</translation>
    </message>
    <message>
        <source>no video</source>
        <translation>kein Video</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>Set name</source>
        <translation>Name setzen</translation>
    </message>
    <message>
        <source>Set type</source>
        <translation>Typ setzen</translation>
    </message>
    <message>
        <source>Set assembly</source>
        <translation>Baugruppe setzen</translation>
    </message>
    <message>
        <source>Set serial number</source>
        <translation>Seriennummer setzen</translation>
    </message>
    <message>
        <source>Recall name</source>
        <translation>Name abrufen</translation>
    </message>
    <message>
        <source>Recall type</source>
        <translation>Typ abrufen</translation>
    </message>
    <message>
        <source>Recall assembly</source>
        <translation>Baugruppe abrufen</translation>
    </message>
    <message>
        <source>Recall serial number</source>
        <translation>Seriennummer abrufen</translation>
    </message>
    <message>
        <source>Module picture</source>
        <translation>Modulbild</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>Module type</source>
        <translation>Modultyp</translation>
    </message>
    <message>
        <source>Module type of the module in safe boot</source>
        <translation>Modultyp des Moduls im Safe-Boot</translation>
    </message>
</context>
<context>
    <name>DeviceSettingsFile</name>
    <message>
        <source>Cannot open file %1:
%2.</source>
        <translation>Datei kann nicht geöffnet werden: %1
%2.</translation>
    </message>
    <message>
        <source>The settings could not be written</source>
        <translation>Die Einstellungen konnten nicht geschrieben werden</translation>
    </message>
    <message>
        <source>It is not a regular file</source>
        <translation>Es ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>%1 is not a settings file: it holds %2 bytes, a settings file at most %3.</source>
        <translation>%1 ist keine Einstellungsdatei: sie enthält %2 Bytes, eine Einstellungsdatei höchstens %3.</translation>
    </message>
    <message>
        <source>%1 is not a settings file: it holds more than %2 bytes.</source>
        <translation>%1 ist keine Einstellungsdatei: sie enthält mehr als %2 Bytes.</translation>
    </message>
    <message>
        <source>%1 is not a settings file: it cannot be read as one.</source>
        <translation>%1 ist keine Einstellungsdatei: sie lässt sich nicht als solche lesen.</translation>
    </message>
    <message>
        <source>%1 holds no settings for a %2 module: the group [%2] is missing.</source>
        <translation>%1 enthält keine Einstellungen für ein %2-Modul: die Gruppe [%2] fehlt.</translation>
    </message>
</context>
<context>
    <name>DiscoverThread</name>
    <message>
        <source>Looking for devices</source>
        <translation>Suche nach Geräten</translation>
    </message>
    <message>
        <source>No Orvex Converter Devices found</source>
        <translation>Keine Orvex-Konverter gefunden</translation>
    </message>
    <message>
        <source>No free Orvex Converter Devices found; the port listed is in use elsewhere</source>
        <translation>Keine freien Orvex-Konverter gefunden; der aufgeführte Port wird anderweitig verwendet</translation>
    </message>
    <message>
        <source>No free Orvex Converter Devices found; the %1 ports listed are in use elsewhere</source>
        <translation>Keine freien Orvex-Konverter gefunden; die %1 aufgeführten Ports werden anderweitig verwendet</translation>
    </message>
    <message>
        <source>needs recovery: %1</source>
        <translation>Wiederherstellung nötig: %1</translation>
    </message>
    <message>
        <source>Found %1 Orvex converter devices</source>
        <translation>%1 Orvex-Konverter gefunden</translation>
    </message>
</context>
<context>
    <name>FailureText</name>
    <message>
        <source>the module did not answer in time</source>
        <translation>das Modul hat nicht rechtzeitig geantwortet</translation>
    </message>
    <message>
        <source>the module reported a failure</source>
        <translation>das Modul hat einen Fehler gemeldet</translation>
    </message>
    <message>
        <source>the firmware file could not be read</source>
        <translation>die Firmware-Datei konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>the module&apos;s reply was malformed or a refusal</source>
        <translation>die Antwort des Moduls war fehlerhaft oder eine Ablehnung</translation>
    </message>
    <message>
        <source>the module has no memory for the transfer</source>
        <translation>das Modul hat keinen Speicher für die Übertragung</translation>
    </message>
    <message>
        <source>no such interface on the module</source>
        <translation>diese Schnittstelle gibt es auf dem Modul nicht</translation>
    </message>
    <message>
        <source>the FPGA did not accept its image (status 0xFA)</source>
        <translation>das FPGA hat sein Image nicht angenommen (Status 0xFA)</translation>
    </message>
    <message>
        <source>the module is not running its controller application</source>
        <translation>auf dem Modul läuft nicht seine Controller-Anwendung</translation>
    </message>
    <message>
        <source>the module refused to reboot</source>
        <translation>das Modul hat den Neustart abgelehnt</translation>
    </message>
    <message>
        <source>the FPGA did not accept its image (status 0xF9)</source>
        <translation>das FPGA hat sein Image nicht angenommen (Status 0xF9)</translation>
    </message>
    <message>
        <source>the FPGA did not accept its image (status 0xF8)</source>
        <translation>das FPGA hat sein Image nicht angenommen (Status 0xF8)</translation>
    </message>
    <message>
        <source>the module stayed busy</source>
        <translation>das Modul blieb belegt</translation>
    </message>
    <message>
        <source>no release is selected for the module</source>
        <translation>für das Modul ist kein Release ausgewählt</translation>
    </message>
    <message>
        <source>the release names an FPGA that the module type lacks</source>
        <translation>das Release nennt ein FPGA, das der Modultyp nicht hat</translation>
    </message>
    <message>
        <source>the update was cancelled</source>
        <translation>das Update wurde abgebrochen</translation>
    </message>
    <message>
        <source>unknown failure (code %1)</source>
        <translation>unbekannter Fehler (Code %1)</translation>
    </message>
    <message>
        <source>the module refused the request</source>
        <translation>das Modul hat die Anfrage abgelehnt</translation>
    </message>
    <message>
        <source>the module&apos;s reply was malformed</source>
        <translation>die Antwort des Moduls war fehlerhaft</translation>
    </message>
    <message>
        <source>the module does not report the release&apos;s versions</source>
        <translation>das Modul meldet die Versionen des Release nicht</translation>
    </message>
</context>
<context>
    <name>FleetManifest</name>
    <message>
        <source>%1 is not a manifest: it is not a regular file.</source>
        <translation>%1 ist kein Manifest: es ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>Cannot open %1: %2.</source>
        <translation>%1 kann nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>%1 is not a manifest: it holds more than %2 bytes.</source>
        <translation>%1 ist kein Manifest: es enthält mehr als %2 Bytes.</translation>
    </message>
    <message>
        <source>a section name ends with ].</source>
        <translation>ein Abschnittsname endet mit ].</translation>
    </message>
    <message>
        <source>a section is [serial SERIALNUMBER], [model MODEL] or [host NAME].</source>
        <translation>ein Abschnitt lautet [serial SERIALNUMBER], [model MODEL] oder [host NAME].</translation>
    </message>
    <message>
        <source>a host name is letters, digits, ., - and _, not &quot;%1&quot;.</source>
        <translation>ein Hostname besteht aus Buchstaben, Ziffern, ., - und _, nicht „%1“.</translation>
    </message>
    <message>
        <source>[host %1] has no ports = URL.</source>
        <translation>[host %1] hat kein ports = URL.</translation>
    </message>
    <message>
        <source>unknown key &quot;%1&quot;; a [host ...] section has ports = URL only.</source>
        <translation>unbekannter Schlüssel „%1“; ein Abschnitt [host ...] hat nur ports = URL.</translation>
    </message>
    <message>
        <source>[host %1] has ports = URL once.</source>
        <translation>[host %1] hat ports = URL nur einmal.</translation>
    </message>
    <message>
        <source>the ports of [host %1] are not a port URL: %2.</source>
        <translation>die Ports von [host %1] sind keine Port-URL: %2.</translation>
    </message>
    <message>
        <source>[host %1] names the ports of [host %2].</source>
        <translation>[host %1] nennt die Ports von [host %2].</translation>
    </message>
    <message>
        <source>the CA file %1 does not exist</source>
        <translation>die CA-Datei %1 existiert nicht</translation>
    </message>
    <message>
        <source>%1 is not a model; the models are KITE-3G, MOTH2 and KITE-3D.</source>
        <translation>%1 ist kein Modell; die Modelle sind KITE-3G, MOTH2 und KITE-3D.</translation>
    </message>
    <message>
        <source>[%1] is given twice.</source>
        <translation>[%1] ist doppelt angegeben.</translation>
    </message>
    <message>
        <source>a line is a [section], KEY = VALUE or a comment.</source>
        <translation>eine Zeile ist ein [Abschnitt], KEY = VALUE oder ein Kommentar.</translation>
    </message>
    <message>
        <source>KEY = VALUE comes after a [serial ...], [model ...] or [host ...] section.</source>
        <translation>KEY = VALUE steht nach einem Abschnitt [serial ...], [model ...] oder [host ...].</translation>
    </message>
    <message>
        <source>release is &quot;newest&quot; or a release such as 1.1, not &quot;%1&quot;.</source>
        <translation>release ist „newest“ oder ein Release wie 1.1, nicht „%1“.</translation>
    </message>
    <message>
        <source>settings names a settings file.</source>
        <translation>settings nennt eine Einstellungsdatei.</translation>
    </message>
    <message>
        <source>the settings file %1 does not exist.</source>
        <translation>die Einstellungsdatei %1 existiert nicht.</translation>
    </message>
    <message>
        <source>unknown key &quot;%1&quot;; the keys are release and settings.</source>
        <translation>unbekannter Schlüssel „%1“; die Schlüssel sind release und settings.</translation>
    </message>
    <message>
        <source>%1 names no module: it has no [serial ...], [model ...] or [host ...] section.</source>
        <translation>%1 nennt kein Modul: es hat keinen Abschnitt [serial ...], [model ...] oder [host ...].</translation>
    </message>
    <message>
        <source>Release %1 is not in the catalog for board %2.</source>
        <translation>Release %1 ist für Baugruppe %2 nicht im Katalog.</translation>
    </message>
    <message>
        <source>A %1 module has no settings to compare with %2.</source>
        <translation>Ein %1-Modul hat keine Einstellungen zum Vergleich mit %2.</translation>
    </message>
    <message>
        <source>The module&apos;s settings could not be read (%1).</source>
        <translation>Die Einstellungen des Moduls konnten nicht gelesen werden (%1).</translation>
    </message>
    <message>
        <source>release %1 -&gt; %2</source>
        <translation>Release %1 -&gt; %2</translation>
    </message>
    <message>
        <source>%1 %2 (%3) -&gt; %4 (%5)</source>
        <translation>%1 %2 (%3) -&gt; %4 (%5)</translation>
    </message>
</context>
<context>
    <name>FleetText</name>
    <message>
        <source>%1 (port %2): %3</source>
        <translation>%1 (Port %2): %3</translation>
    </message>
    <message>
        <source>No modules found.</source>
        <translation>Keine Module gefunden.</translation>
    </message>
    <message>
        <source>%1 (%2, port %3): </source>
        <translation>%1 (%2, Port %3): </translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>übersprungen</translation>
    </message>
    <message>
        <source> (up to date, updated anyway)</source>
        <translation> (aktuell, wird trotzdem aktualisiert)</translation>
    </message>
    <message>
        <source>Update %1? This may take up to %2. Do not unplug the %3 during this operation.</source>
        <translation>%1 aktualisieren? Das kann bis zu %2 dauern. %3 währenddessen nicht abziehen.</translation>
    </message>
    <message>
        <source>%1 module</source>
        <translation>%1 Modul</translation>
    </message>
    <message>
        <source>%1 modules</source>
        <translation>%1 Module</translation>
    </message>
    <message>
        <source>%1 minute</source>
        <translation>%1 Minute</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 Minuten</translation>
    </message>
    <message>
        <source>converter</source>
        <translation>Den Konverter</translation>
    </message>
    <message>
        <source>converters</source>
        <translation>Die Konverter</translation>
    </message>
</context>
<context>
    <name>HistoryDialog</name>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>History of %1</source>
        <translation>Verlauf von %1</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Nach</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>settings file</source>
        <translation>Einstellungsdatei</translation>
    </message>
    <message>
        <source>settings compare</source>
        <translation>Einstellungsvergleich</translation>
    </message>
    <message>
        <source>revert</source>
        <translation>Werkseinstellungen</translation>
    </message>
    <message>
        <source>identity</source>
        <translation>Identität</translation>
    </message>
    <message>
        <source>enforce</source>
        <translation>Durchsetzen</translation>
    </message>
    <message>
        <source>succeeded</source>
        <translation>erfolgreich</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>übersprungen</translation>
    </message>
    <message numerus="yes">
        <source>Every module: %n record(s) in %1</source>
        <translation>
            <numerusform>Alle Module: %n Eintrag in %1</numerusform>
            <numerusform>Alle Module: %n Einträge in %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Module %1: %n record(s) in %2</source>
        <translation>
            <numerusform>Modul %1: %n Eintrag in %2</numerusform>
            <numerusform>Modul %1: %n Einträge in %2</numerusform>
        </translation>
    </message>
    <message>
        <source>History records</source>
        <translation>Verlaufseinträge</translation>
    </message>
    <message>
        <source>Message of the chosen record</source>
        <translation>Meldung des gewählten Eintrags</translation>
    </message>
    <message>
        <source>Message: %1</source>
        <translation>Meldung: %1</translation>
    </message>
</context>
<context>
    <name>IdentityText</name>
    <message>
        <source>name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>assembly number</source>
        <translation>Baugruppennummer</translation>
    </message>
    <message>
        <source>serial number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>The module stores a %1 of 1 to %2 characters: letters A-Z and a-z, digits, spaces and the punctuation of plain ASCII (no accents or other scripts).</source>
        <translation>Das Modul speichert als %1 1 bis %2 Zeichen: Buchstaben A–Z und a–z, Ziffern, Leerzeichen und die Satzzeichen von reinem ASCII (keine Akzente oder anderen Schriften).</translation>
    </message>
    <message>
        <source>The %1 is empty; nothing was written.</source>
        <translation>Das Feld „%1“ ist leer; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>The module cannot store %1 in its %2 (plain ASCII letters, digits, spaces and punctuation only); nothing was written.</source>
        <translation>Das Modul kann %1 nicht als %2 speichern (nur ASCII-Buchstaben, Ziffern, Leerzeichen und Satzzeichen); es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>The %1 &quot;%2&quot; has %3 characters; the module stores at most %4. Nothing was written.</source>
        <translation>%1 „%2“ hat %3 Zeichen; das Modul speichert höchstens %4. Es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>untitled</source>
        <translation>unbenannt</translation>
    </message>
</context>
<context>
    <name>InfoTabUi</name>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Typ:</translation>
    </message>
    <message>
        <source>Assembly:</source>
        <translation>Baugruppe:</translation>
    </message>
    <message>
        <source>Serial Number:</source>
        <translation>Seriennummer:</translation>
    </message>
    <message>
        <source>Set Name</source>
        <translation>Name setzen</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Setzen</translation>
    </message>
    <message>
        <source>Recall</source>
        <translation>Abrufen</translation>
    </message>
</context>
<context>
    <name>InputChecks</name>
    <message>
        <source>A module type number from 0 to %1, or KITE-3G, MOTH2 or KITE-3D.</source>
        <translation>Eine Modultypnummer von 0 bis %1 oder KITE-3G, MOTH2 bzw. KITE-3D.</translation>
    </message>
    <message>
        <source>Nothing was written: the register address &quot;%1&quot; is not a hexadecimal number (0 to 3f).</source>
        <translation>Es wurde nichts geschrieben: die Registeradresse „%1“ ist keine Hexadezimalzahl (0 bis 3f).</translation>
    </message>
    <message>
        <source>Nothing was written: the register address %1 is above 3f.</source>
        <translation>Es wurde nichts geschrieben: die Registeradresse %1 liegt über 3f.</translation>
    </message>
    <message>
        <source>Nothing was written: the value &quot;%1&quot; is not a hexadecimal number (0 to ff).</source>
        <translation>Es wurde nichts geschrieben: der Wert „%1“ ist keine Hexadezimalzahl (0 bis ff).</translation>
    </message>
    <message>
        <source>Nothing was written: the value %1 is above ff.</source>
        <translation>Es wurde nichts geschrieben: der Wert %1 liegt über ff.</translation>
    </message>
</context>
<context>
    <name>Kite3dStatus</name>
    <message>
        <source>No Video</source>
        <translation>Kein Video</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Top Bottom</source>
        <translation>Top/Bottom</translation>
    </message>
    <message>
        <source>Frame Packed</source>
        <translation>Frame Packing</translation>
    </message>
    <message>
        <source>Side by Side</source>
        <translation>Side-by-Side</translation>
    </message>
    <message>
        <source>Channel %1+%2</source>
        <translation>Kanal %1+%2</translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>Kanal %1</translation>
    </message>
    <message>
        <source>SDI Left</source>
        <translation>SDI links</translation>
    </message>
    <message>
        <source>SDI Right</source>
        <translation>SDI rechts</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Vertikal</translation>
    </message>
    <message>
        <source>Horiz/Vert</source>
        <translation>Horiz./Vert.</translation>
    </message>
    <message>
        <source>No Flip</source>
        <translation>Kein Flip</translation>
    </message>
    <message>
        <source>Flip Horiz</source>
        <translation>Flip horiz.</translation>
    </message>
    <message>
        <source>Flip Vert</source>
        <translation>Flip vert.</translation>
    </message>
    <message>
        <source>Flip H/V</source>
        <translation>Flip H/V</translation>
    </message>
    <message>
        <source>8 Ch Audio</source>
        <translation>8 Kan. Audio</translation>
    </message>
    <message>
        <source>2 Ch Audio</source>
        <translation>2 Kan. Audio</translation>
    </message>
</context>
<context>
    <name>Kite3dUi</name>
    <message>
        <source>Unknown Device</source>
        <translation>Unbekanntes Gerät</translation>
    </message>
    <message>
        <source>No Flip</source>
        <translation>Kein Flip</translation>
    </message>
    <message>
        <source>1080i29.97</source>
        <translation>1080i29.97</translation>
    </message>
    <message>
        <source>Flip Horiz</source>
        <translation>Flip horiz.</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>SDI In 1</source>
        <translation>SDI-Eing. 1</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>SDI In 2</source>
        <translation>SDI-Eing. 2</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Model Kite-3D</source>
        <translation>Modell Kite-3D</translation>
    </message>
    <message>
        <source>SDI Out</source>
        <translation>SDI-Ausg.</translation>
    </message>
    <message>
        <source>HDMI</source>
        <translation>HDMI</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <source>L</source>
        <translation>L</translation>
    </message>
    <message>
        <source>SDI 3D</source>
        <translation>SDI 3D</translation>
    </message>
    <message>
        <source>-SS</source>
        <translation>-SS</translation>
    </message>
    <message>
        <source>3D</source>
        <translation>3D</translation>
    </message>
    <message>
        <source>YCbCr 10Bit</source>
        <translation>YCbCr 10 Bit</translation>
    </message>
    <message>
        <source>SMPTE</source>
        <translation>SMPTE</translation>
    </message>
    <message>
        <source>2 Ch Audio</source>
        <translation>2 Kan. Audio</translation>
    </message>
    <message>
        <source>Channel 2</source>
        <translation>Kanal 2</translation>
    </message>
    <message>
        <source>Channel 1</source>
        <translation>Kanal 1</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>Eingang</translation>
    </message>
    <message>
        <source>SDI Select:</source>
        <translation>SDI-Auswahl:</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>SDI 1</source>
        <translation>SDI 1</translation>
    </message>
    <message>
        <source>SDI 2 </source>
        <translation>SDI 2 </translation>
    </message>
    <message>
        <source>3D SDI 1+2</source>
        <translation>3D SDI 1+2</translation>
    </message>
    <message>
        <source>Left Flip:</source>
        <translation>Spiegeln links:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Vertikal</translation>
    </message>
    <message>
        <source>Horiz/Vert</source>
        <translation>Horiz./Vert.</translation>
    </message>
    <message>
        <source>Right Flip:</source>
        <translation>Spiegeln rechts:</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Ausgang</translation>
    </message>
    <message>
        <source>3D Mode:</source>
        <translation>3D-Modus:</translation>
    </message>
    <message>
        <source>Auto </source>
        <translation>Auto </translation>
    </message>
    <message>
        <source>Side by Side</source>
        <translation>Side-by-Side</translation>
    </message>
    <message>
        <source>Top Bottom</source>
        <translation>Top/Bottom</translation>
    </message>
    <message>
        <source>Frame Packed</source>
        <translation>Frame Packing</translation>
    </message>
    <message>
        <source>Protocol:</source>
        <translation>Protokoll:</translation>
    </message>
    <message>
        <source>DVI</source>
        <translation>DVI</translation>
    </message>
    <message>
        <source>Color Space:</source>
        <translation>Farbraum:</translation>
    </message>
    <message>
        <source>RGB 8Bit</source>
        <translation>RGB 8 Bit</translation>
    </message>
    <message>
        <source>RGB 10Bit</source>
        <translation>RGB 10 Bit</translation>
    </message>
    <message>
        <source>RGB Range:</source>
        <translation>RGB-Bereich:</translation>
    </message>
    <message>
        <source>Full Range</source>
        <translation>Voller Bereich</translation>
    </message>
    <message>
        <source>HDMI Audio:</source>
        <translation>HDMI-Audio:</translation>
    </message>
    <message>
        <source>2 Channel</source>
        <translation>2 Kanäle</translation>
    </message>
    <message>
        <source>8 Channel</source>
        <translation>8 Kanäle</translation>
    </message>
    <message>
        <source>Analog Audio:</source>
        <translation>Analog-Audio:</translation>
    </message>
    <message>
        <source>Channel 1+2</source>
        <translation>Kanal 1+2</translation>
    </message>
    <message>
        <source>Channel 3+4</source>
        <translation>Kanal 3+4</translation>
    </message>
    <message>
        <source>Channel 5+6</source>
        <translation>Kanal 5+6</translation>
    </message>
    <message>
        <source>Channel 7+8</source>
        <translation>Kanal 7+8</translation>
    </message>
</context>
<context>
    <name>KiteStatus</name>
    <message>
        <source>No Video</source>
        <translation>Kein Video</translation>
    </message>
    <message>
        <source>Video Mismatch</source>
        <translation>Video ungleich</translation>
    </message>
    <message>
        <source>Full</source>
        <translation>Voll</translation>
    </message>
    <message>
        <source>Interlaced</source>
        <translation>Interlaced</translation>
    </message>
    <message>
        <source>Progressive</source>
        <translation>Progressiv</translation>
    </message>
    <message>
        <source>Channel 2</source>
        <translation>Kanal 2</translation>
    </message>
    <message>
        <source>Channel 1</source>
        <translation>Kanal 1</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>8 Channel</source>
        <translation>8 Kanäle</translation>
    </message>
    <message>
        <source>2 Channel</source>
        <translation>2 Kanäle</translation>
    </message>
    <message>
        <source>Dual Link</source>
        <translation>Dual Link</translation>
    </message>
    <message>
        <source>3Gb Enabled</source>
        <translation>3Gb aktiv</translation>
    </message>
    <message>
        <source>Link Enabled</source>
        <translation>Link aktiv</translation>
    </message>
    <message>
        <source>Link Disabled</source>
        <translation>Link inaktiv</translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>Kanal %1</translation>
    </message>
</context>
<context>
    <name>KiteUi</name>
    <message>
        <source>Unknown Device</source>
        <translation>Unbekanntes Gerät</translation>
    </message>
    <message>
        <source>Link Enabled</source>
        <translation>Link aktiv</translation>
    </message>
    <message>
        <source>1080i59.94</source>
        <translation>1080i59.94</translation>
    </message>
    <message>
        <source>Link Disabled</source>
        <translation>Link inaktiv</translation>
    </message>
    <message>
        <source>No Video</source>
        <translation>Kein Video</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>SDI-INPUT</source>
        <translation>SDI-EINGANG</translation>
    </message>
    <message>
        <source>LINK A</source>
        <translation>LINK A</translation>
    </message>
    <message>
        <source>SDI INPUT</source>
        <translation>SDI-EINGANG</translation>
    </message>
    <message>
        <source>LINK B</source>
        <translation>LINK B</translation>
    </message>
    <message>
        <source>Model Kite-3G</source>
        <translation>Modell Kite-3G</translation>
    </message>
    <message>
        <source>HDMI</source>
        <translation>HDMI</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <source>L</source>
        <translation>L</translation>
    </message>
    <message>
        <source>444 RGB</source>
        <translation>444 RGB</translation>
    </message>
    <message>
        <source>SMPTE</source>
        <translation>SMPTE</translation>
    </message>
    <message>
        <source>24 Bit</source>
        <translation>24 Bit</translation>
    </message>
    <message>
        <source>2 Channel</source>
        <translation>2 Kanäle</translation>
    </message>
    <message>
        <source>Channel 2</source>
        <translation>Kanal 2</translation>
    </message>
    <message>
        <source>Channel 1</source>
        <translation>Kanal 1</translation>
    </message>
    <message>
        <source>Input</source>
        <translation>Eingang</translation>
    </message>
    <message>
        <source>Color Space:</source>
        <translation>Farbraum:</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>YCbCr</source>
        <translation>YCbCr</translation>
    </message>
    <message>
        <source>RGB</source>
        <translation>RGB</translation>
    </message>
    <message>
        <source>XYZ</source>
        <translation>XYZ</translation>
    </message>
    <message>
        <source>Bit Depth:</source>
        <translation>Bittiefe:</translation>
    </message>
    <message>
        <source>10 Bit</source>
        <translation>10 Bit</translation>
    </message>
    <message>
        <source>RGB Range:</source>
        <translation>RGB-Bereich:</translation>
    </message>
    <message>
        <source>Full</source>
        <translation>Voll</translation>
    </message>
    <message>
        <source>Video Format:</source>
        <translation>Videoformat:</translation>
    </message>
    <message>
        <source>Progressive</source>
        <translation>Progressiv</translation>
    </message>
    <message>
        <source>Interlaced</source>
        <translation>Interlaced</translation>
    </message>
    <message>
        <source>PsF</source>
        <translation>PsF</translation>
    </message>
    <message>
        <source>3G-B Mode:</source>
        <translation>3G-B-Modus:</translation>
    </message>
    <message>
        <source>Dual Link</source>
        <translation>Dual Link</translation>
    </message>
    <message>
        <source>2xHD</source>
        <translation>2xHD</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Ausgang</translation>
    </message>
    <message>
        <source>422 YCbCr</source>
        <translation>422 YCbCr</translation>
    </message>
    <message>
        <source>444 YCbCr</source>
        <translation>444 YCbCr</translation>
    </message>
    <message>
        <source>20/30 Bit</source>
        <translation>20/30 Bit</translation>
    </message>
    <message>
        <source>36 Bit</source>
        <translation>36 Bit</translation>
    </message>
    <message>
        <source>HDMI/DVI:</source>
        <translation>HDMI/DVI:</translation>
    </message>
    <message>
        <source>DVI</source>
        <translation>DVI</translation>
    </message>
    <message>
        <source>2xHD Channel:</source>
        <translation>2xHD-Kanal:</translation>
    </message>
    <message>
        <source>2K Center Cut:</source>
        <translation>2K-Center-Cut:</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Analog Audio:</source>
        <translation>Analog-Audio:</translation>
    </message>
    <message>
        <source>Ch 1+2</source>
        <translation>K 1+2</translation>
    </message>
    <message>
        <source>Ch 3+4</source>
        <translation>K 3+4</translation>
    </message>
    <message>
        <source>Ch 5+6</source>
        <translation>K 5+6</translation>
    </message>
    <message>
        <source>Ch 7+8</source>
        <translation>K 7+8</translation>
    </message>
    <message>
        <source>HDMI Audio:</source>
        <translation>HDMI-Audio:</translation>
    </message>
    <message>
        <source>8 Channel</source>
        <translation>8 Kanäle</translation>
    </message>
    <message>
        <source>12 Bit</source>
        <translation>12 Bit</translation>
    </message>
</context>
<context>
    <name>LinkOwner</name>
    <message>
        <source>Changing Module data disabled during firmware update.</source>
        <translation>Während des Firmware-Updates können Moduldaten nicht geändert werden.</translation>
    </message>
    <message>
        <source>Looking for devices - please wait.</source>
        <translation>Suche nach Geräten – bitte warten.</translation>
    </message>
    <message>
        <source>The module is busy with the last request - please wait.</source>
        <translation>Das Modul bearbeitet noch die letzte Anfrage – bitte warten.</translation>
    </message>
</context>
<context>
    <name>LiveVideoCheck</name>
    <message>
        <source>its status could not be read: %1</source>
        <translation>sein Status konnte nicht gelesen werden: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen …</translation>
    </message>
    <message>
        <source>Open a device settings file</source>
        <translation>Eine Datei mit Geräteeinstellungen öffnen</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>S&amp;peichern</translation>
    </message>
    <message>
        <source>Save device settings to file</source>
        <translation>Geräteeinstellungen in einer Datei speichern</translation>
    </message>
    <message>
        <source>&amp;Revert to Factory Settings</source>
        <translation>&amp;Werkseinstellungen wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message>
        <source>Refresh device list</source>
        <translation>Geräteliste aktualisieren</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>Cut the current selection&apos;s contents to the clipboard</source>
        <translation>Den Inhalt der aktuellen Auswahl in die Zwischenablage ausschneiden</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Copy the current selection&apos;s contents to the clipboard</source>
        <translation>Den Inhalt der aktuellen Auswahl in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>Paste the clipboard&apos;s contents into the current selection</source>
        <translation>Den Inhalt der Zwischenablage in die aktuelle Auswahl einfügen</translation>
    </message>
    <message>
        <source>&amp;Mode</source>
        <translation>&amp;Modus</translation>
    </message>
    <message>
        <source>&amp;User</source>
        <translation>&amp;Benutzer</translation>
    </message>
    <message>
        <source>Put application into User mode</source>
        <translation>Die Anwendung in den Benutzermodus schalten</translation>
    </message>
    <message>
        <source>&amp;Manufacturing</source>
        <translation>&amp;Fertigung</translation>
    </message>
    <message>
        <source>Put application into Manufacturing mode</source>
        <translation>Die Anwendung in den Fertigungsmodus schalten</translation>
    </message>
    <message>
        <source>&amp;Developer</source>
        <translation>&amp;Entwickler</translation>
    </message>
    <message>
        <source>Put application into Developer mode</source>
        <translation>Die Anwendung in den Entwicklermodus schalten</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Über</translation>
    </message>
    <message>
        <source>Show the application&apos;s About box</source>
        <translation>Informationen über die Anwendung anzeigen</translation>
    </message>
    <message>
        <source>Calyx cannot close while a firmware update is running. Wait until the update has finished.</source>
        <translation>Calyx kann nicht geschlossen werden, während ein Firmware-Update läuft. Bitte warten, bis das Update abgeschlossen ist.</translation>
    </message>
    <message>
        <source>Orvex Calyx</source>
        <translation>Orvex Calyx</translation>
    </message>
    <message>
        <source>Port:%1 (%2)</source>
        <translation>Port:%1 (%2)</translation>
    </message>
    <message>
        <source>QMessageBox::question()</source>
        <translation>Rückfrage</translation>
    </message>
    <message>
        <source>Save Support Report</source>
        <translation>Support-Bericht speichern</translation>
    </message>
    <message>
        <source>Support reports (*.tar.gz)</source>
        <translation>Support-Berichte (*.tar.gz)</translation>
    </message>
    <message>
        <source>Save Device Settings to File</source>
        <translation>Geräteeinstellungen in Datei speichern</translation>
    </message>
    <message>
        <source>Select Setup File</source>
        <translation>Einstellungsdatei auswählen</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Orvex Calyx&lt;/b&gt; %1&lt;p&gt;Configures and updates Orvex video converter modules attached by USB.</source>
        <translation>&lt;p&gt;&lt;b&gt;Orvex Calyx&lt;/b&gt; %1&lt;p&gt;Konfiguriert und aktualisiert per USB angeschlossene Orvex-Videokonvertermodule.</translation>
    </message>
    <message>
        <source>Writing register %1 failed with error %2.</source>
        <translation>Das Schreiben von Register %1 ist mit Fehler %2 fehlgeschlagen.</translation>
    </message>
    <message>
        <source>&lt;p&gt;Live video on %1 stops while the converter restarts.</source>
        <translation>&lt;p&gt;Das Live-Video an %1 wird unterbrochen, während der Konverter neu startet.</translation>
    </message>
    <message>
        <source>Compare with Settings &amp;File...</source>
        <translation>Mit Einstellungs&amp;datei vergleichen …</translation>
    </message>
    <message>
        <source>Show a device settings file beside the module&apos;s settings</source>
        <translation>Eine Datei mit Geräteeinstellungen neben den Einstellungen des Moduls anzeigen</translation>
    </message>
    <message>
        <source>Module &amp;History...</source>
        <translation>Modul&amp;verlauf …</translation>
    </message>
    <message>
        <source>Show what was done to the module: updates, settings, identity</source>
        <translation>Anzeigen, was mit dem Modul geschah: Updates, Einstellungen, Identität</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Device list</source>
        <translation>Geräteliste</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Register address %1</source>
        <translation>Registeradresse %1</translation>
    </message>
    <message>
        <source>Value to write %1</source>
        <translation>Zu schreibender Wert %1</translation>
    </message>
    <message>
        <source>Write register %1</source>
        <translation>Register %1 schreiben</translation>
    </message>
    <message>
        <source>Value read %1</source>
        <translation>Gelesener Wert %1</translation>
    </message>
    <message>
        <source>Compare with Settings File</source>
        <translation>Mit Einstellungsdatei vergleichen</translation>
    </message>
    <message>
        <source>&amp;Messages...</source>
        <translation>&amp;Meldungen …</translation>
    </message>
    <message>
        <source>Show the messages of the status line</source>
        <translation>Die Meldungen der Statuszeile anzeigen</translation>
    </message>
    <message>
        <source>Device list: %1</source>
        <translation>Geräteliste: %1</translation>
    </message>
    <message>
        <source>Revert the module to its factory settings? Every setting it holds now is lost.</source>
        <translation>Das Modul auf Werkseinstellungen zurücksetzen? Alle Einstellungen, die es jetzt hat, gehen verloren.</translation>
    </message>
    <message>
        <source>Revert</source>
        <translation>Zurücksetzen</translation>
    </message>
</context>
<context>
    <name>MainWindowUi</name>
    <message>
        <source>Orvex Calyx</source>
        <translation>Orvex Calyx</translation>
    </message>
    <message>
        <source>Global status information goes here.</source>
        <translation>Hier erscheinen allgemeine Statusinformationen.</translation>
    </message>
    <message>
        <source>Registers:</source>
        <translation>Register:</translation>
    </message>
    <message>
        <source>Values:</source>
        <translation>Werte:</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>00</source>
        <translation>00</translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation>&gt;</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>Auto Update</source>
        <translation>Auto-Update</translation>
    </message>
    <message>
        <source>Update All</source>
        <translation>Alle lesen</translation>
    </message>
    <message>
        <source>Calyx control disabled by dipswitch 1</source>
        <translation>Steuerung durch Calyx mit DIP-Schalter 1 gesperrt</translation>
    </message>
    <message>
        <source>Save Support &amp;Report...</source>
        <translation>Support-&amp;Bericht speichern …</translation>
    </message>
    <message>
        <source>Save a report of the modules, the installation and what happened, for the people who help</source>
        <translation>Einen Bericht über die Module, die Installation und den Ablauf speichern – für die, die bei Problemen helfen</translation>
    </message>
</context>
<context>
    <name>MessageHistory</name>
    <message>
        <source> (×%1)</source>
        <translation> (×%1)</translation>
    </message>
</context>
<context>
    <name>MessageHistoryDialog</name>
    <message>
        <source>Messages</source>
        <translation>Meldungen</translation>
    </message>
    <message>
        <source>Messages of the status line</source>
        <translation>Meldungen der Statuszeile</translation>
    </message>
    <message>
        <source>No messages yet.</source>
        <translation>Noch keine Meldungen.</translation>
    </message>
</context>
<context>
    <name>ModuleAnswerState</name>
    <message>
        <source>The module on port %1 is not answering</source>
        <translation>Das Modul an Port %1 antwortet nicht</translation>
    </message>
    <message>
        <source>: it stays busy.</source>
        <translation>: es bleibt belegt.</translation>
    </message>
    <message>
        <source>The module on port %1 is answering again.</source>
        <translation>Das Modul an Port %1 antwortet wieder.</translation>
    </message>
</context>
<context>
    <name>ModuleDiscovery</name>
    <message>
        <source>Port %1 (%2) is excluded from discovery by &quot;%3&quot;.</source>
        <translation>Port %1 (%2) ist durch „%3“ von der Gerätesuche ausgenommen.</translation>
    </message>
    <message>
        <source>The port exclusion &quot;%1&quot; names none of the ports Calyx looks at now (%2 to %3); check CALYX_EXCLUDE_PORTS and the preference mExcludedPorts.</source>
        <translation>Der Portausschluss „%1“ nennt keinen der Ports, die Calyx jetzt durchsucht (%2 bis %3); prüfen Sie CALYX_EXCLUDE_PORTS und die Einstellung mExcludedPorts.</translation>
    </message>
</context>
<context>
    <name>ModuleHistory</name>
    <message>
        <source>The history could not be written (%1); what was done is not recorded.</source>
        <translation>Der Verlauf konnte nicht geschrieben werden (%1); was getan wurde, ist nicht aufgezeichnet.</translation>
    </message>
</context>
<context>
    <name>ModuleIdentity</name>
    <message>
        <source>Set Module Name failed with error %1</source>
        <translation>Setzen des Modulnamens mit Fehler %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>Set Assembly ID failed with error %1</source>
        <translation>Setzen der Baugruppen-ID mit Fehler %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>Set Serial ID failed with error %1</source>
        <translation>Setzen der Seriennummer mit Fehler %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>Invalid value for module type ID (%1)</source>
        <translation>Ungültiger Wert für die Modultyp-ID (%1)</translation>
    </message>
    <message>
        <source>No release assembly is available for the selected module type.</source>
        <translation>Für den gewählten Modultyp ist keine Release-Baugruppe verfügbar.</translation>
    </message>
    <message>
        <source>Set Module Type ID command failed with error %1</source>
        <translation>Befehl zum Setzen der Modultyp-ID mit Fehler %1 fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>ModuleRegisters</name>
    <message>
        <source>Nothing was written: no module is connected.</source>
        <translation>Es wurde nichts geschrieben: kein Modul verbunden.</translation>
    </message>
</context>
<context>
    <name>ModuleSession</name>
    <message>
        <source>No Device</source>
        <translation>Kein Gerät</translation>
    </message>
    <message>
        <source>Connected to module</source>
        <translation>Mit Modul verbunden</translation>
    </message>
    <message>
        <source>Connection to module failed: (</source>
        <translation>Verbindung zum Modul fehlgeschlagen: (</translation>
    </message>
    <message>
        <source>Connected to module: (</source>
        <translation>Mit Modul verbunden: (</translation>
    </message>
    <message>
        <source>Unknown connection error</source>
        <translation>Unbekannter Verbindungsfehler</translation>
    </message>
    <message>
        <source>%1 -&gt; %2 (older than the module&apos;s)</source>
        <translation>%1 -&gt; %2 (älter als das des Moduls)</translation>
    </message>
    <message>
        <source>Waiting for the module to answer...</source>
        <translation>Warten auf die Antwort des Moduls …</translation>
    </message>
    <message>
        <source>No Device: %1</source>
        <translation>Kein Gerät: %1</translation>
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>No module is connected.</source>
        <translation>Kein Modul verbunden.</translation>
    </message>
    <message>
        <source>The connected module has no settings.</source>
        <translation>Das verbundene Modul hat keine Einstellungen.</translation>
    </message>
    <message>
        <source>The module type description defines no parameter block for the settings; nothing was written.</source>
        <translation>Die Modultyp-Beschreibung definiert keinen Parameterblock für die Einstellungen; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>The module&apos;s settings could not be read (%1); nothing was written.</source>
        <translation>Die Einstellungen des Moduls konnten nicht gelesen werden (%1); es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>no module is connected</source>
        <translation>kein Modul verbunden</translation>
    </message>
    <message>
        <source>the module type description defines no parameter block for the settings</source>
        <translation>die Modultyp-Beschreibung definiert keinen Parameterblock für die Einstellungen</translation>
    </message>
    <message>
        <source>Writing the settings to the module failed: %1.</source>
        <translation>Das Schreiben der Einstellungen in das Modul ist fehlgeschlagen: %1.</translation>
    </message>
    <message>
        <source>The module&apos;s settings could not be read back (%1); the page shows the settings read last.</source>
        <translation>Die Einstellungen des Moduls konnten nicht zurückgelesen werden (%1); die Seite zeigt die zuletzt gelesenen Einstellungen.</translation>
    </message>
    <message>
        <source>Unknown setting &quot;%1&quot; for %2.</source>
        <translation>Unbekannte Einstellung „%1“ für %2.</translation>
    </message>
    <message>
        <source>No module is connected: there are no settings to save. No file was written.</source>
        <translation>Kein Modul verbunden: es gibt keine Einstellungen zu speichern. Es wurde keine Datei geschrieben.</translation>
    </message>
    <message>
        <source>The connected module has no settings to save. No file was written.</source>
        <translation>Das verbundene Modul hat keine Einstellungen zu speichern. Es wurde keine Datei geschrieben.</translation>
    </message>
    <message>
        <source>The module&apos;s settings could not be read (%1); nothing was saved.</source>
        <translation>Die Einstellungen des Moduls konnten nicht gelesen werden (%1); es wurde nichts gespeichert.</translation>
    </message>
    <message>
        <source>The module&apos;s settings could not be read back (%1); the page shows the settings written.</source>
        <translation>Die Einstellungen des Moduls konnten nicht zurückgelesen werden (%1); die Seite zeigt die geschriebenen Einstellungen.</translation>
    </message>
</context>
<context>
    <name>Moth2Status</name>
    <message>
        <source>Native</source>
        <translation>Nativ</translation>
    </message>
    <message>
        <source>No Video</source>
        <translation>Kein Video</translation>
    </message>
    <message>
        <source>Anamorphic</source>
        <translation>Anamorph</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Full</source>
        <translation>Voll</translation>
    </message>
    <message>
        <source>8 Channels</source>
        <translation>8 Kanäle</translation>
    </message>
    <message>
        <source>2 Channels</source>
        <translation>2 Kanäle</translation>
    </message>
    <message>
        <source>Channel %1+%2</source>
        <translation>Kanal %1+%2</translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>Kanal %1</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Skalieren</translation>
    </message>
    <message>
        <source>SD-Anamorphic</source>
        <translation>SD-anamorph</translation>
    </message>
    <message>
        <source>No Audio</source>
        <translation>Kein Audio</translation>
    </message>
</context>
<context>
    <name>Moth2Ui</name>
    <message>
        <source>Unknown Device</source>
        <translation>Unbekanntes Gerät</translation>
    </message>
    <message>
        <source>1080i59.94</source>
        <translation>1080i59.94</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>HD-SDI</source>
        <translation>HD-SDI</translation>
    </message>
    <message>
        <source>INPUT</source>
        <translation>EINGANG</translation>
    </message>
    <message>
        <source>OUT</source>
        <translation>AUSG.</translation>
    </message>
    <message>
        <source>Model MOTH2</source>
        <translation>Modell MOTH2</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>DVI</source>
        <translation>DVI</translation>
    </message>
    <message>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <source>L</source>
        <translation>L</translation>
    </message>
    <message>
        <source>Channel 2</source>
        <translation>Kanal 2</translation>
    </message>
    <message>
        <source>Channel 1</source>
        <translation>Kanal 1</translation>
    </message>
    <message>
        <source>1080i</source>
        <translation>1080i</translation>
    </message>
    <message>
        <source>60/59.94</source>
        <translation>60/59.94</translation>
    </message>
    <message>
        <source>(1920x1080i)</source>
        <translation>(1920x1080i)</translation>
    </message>
    <message>
        <source>1:1</source>
        <translation>1:1</translation>
    </message>
    <message>
        <source>HDMI</source>
        <translation>HDMI</translation>
    </message>
    <message>
        <source>Deep-Color</source>
        <translation>Deep Color</translation>
    </message>
    <message>
        <source>444 YCbCr</source>
        <translation>444 YCbCr</translation>
    </message>
    <message>
        <source>SMPTE</source>
        <translation>SMPTE</translation>
    </message>
    <message>
        <source>8 Channels</source>
        <translation>8 Kanäle</translation>
    </message>
    <message>
        <source>SD-Anamorphic</source>
        <translation>SD-anamorph</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Color Space:</source>
        <translation>Farbraum:</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>422 YCbCr</source>
        <translation>422 YCbCr</translation>
    </message>
    <message>
        <source>444 RGB</source>
        <translation>444 RGB</translation>
    </message>
    <message>
        <source>Deep Color:</source>
        <translation>Deep Color:</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>RGB Range:</source>
        <translation>RGB-Bereich:</translation>
    </message>
    <message>
        <source>Full</source>
        <translation>Voll</translation>
    </message>
    <message>
        <source>Scaling:</source>
        <translation>Skalierung:</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Skalieren</translation>
    </message>
    <message>
        <source>SD Format:</source>
        <translation>SD-Format:</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Anamorphic</source>
        <translation>Anamorph</translation>
    </message>
    <message>
        <source>Standard:</source>
        <translation>Norm:</translation>
    </message>
    <message>
        <source>Frame Rate:</source>
        <translation>Bildrate:</translation>
    </message>
    <message>
        <source>HDMI/DVI:</source>
        <translation>HDMI/DVI:</translation>
    </message>
    <message>
        <source>HDMI Channel:</source>
        <translation>HDMI-Kanal:</translation>
    </message>
    <message>
        <source>2 Channel</source>
        <translation>2 Kanäle</translation>
    </message>
    <message>
        <source>8 Channel</source>
        <translation>8 Kanäle</translation>
    </message>
    <message>
        <source>Analog Channel:</source>
        <translation>Analog-Kanal:</translation>
    </message>
    <message>
        <source>Channel 1+2</source>
        <translation>Kanal 1+2</translation>
    </message>
    <message>
        <source>Channel 3+4</source>
        <translation>Kanal 3+4</translation>
    </message>
    <message>
        <source>channel 5+6</source>
        <translation>Kanal 5+6</translation>
    </message>
    <message>
        <source>Channel 7+8</source>
        <translation>Kanal 7+8</translation>
    </message>
    <message>
        <source>Native</source>
        <translation>Nativ</translation>
    </message>
</context>
<context>
    <name>PortDoctor</name>
    <message>
        <source>The module on port %1 needs recovery: %2; nothing shows which module it is.</source>
        <translation>Das Modul an Port %1 muss wiederhergestellt werden: %2; nichts zeigt, welches Modul es ist.</translation>
    </message>
    <message>
        <source>The module on port %1 needs recovery: %2; nothing shows which module it is (it might be %3).</source>
        <translation>Das Modul an Port %1 muss wiederhergestellt werden: %2; nichts zeigt, welches Modul es ist (es könnte %3 sein).</translation>
    </message>
    <message>
        <source>SN is its serial number; leave --serial out if it is none of those.</source>
        <translation>SN ist seine Seriennummer; --serial weglassen, wenn es keines dieser Module ist.</translation>
    </message>
    <message>
        <source>Look at the module&apos;s label, then run %1 to bring it back.</source>
        <translation>Das Etikett des Moduls ansehen, dann %1 ausführen, um es wiederherzustellen.</translation>
    </message>
    <message>
        <source>At a desktop, the rule that %1 prints gives the port to the logged-in user without a group.</source>
        <translation>An einem Desktop gibt die Regel, die %1 ausgibt, den Port ohne Gruppe dem angemeldeten Benutzer.</translation>
    </message>
    <message>
        <source>Close the program that holds the port. It belongs to another user, so it is not visible here; an administrator sees it with %1.</source>
        <translation>Das Programm schließen, das den Port hält. Es gehört einem anderen Benutzer und ist deshalb hier nicht sichtbar; ein Administrator sieht es mit %1.</translation>
    </message>
    <message>
        <source>Calyx runs as root. Exclusive opens do not hold for root: Calyx can open a port that another program holds exclusively, and its probe then goes into that program&apos;s line.</source>
        <translation>Calyx läuft als root. Exklusives Öffnen gilt für root nicht: Calyx kann einen Port öffnen, den ein anderes Programm exklusiv hält, und seine Abfrage gerät dann in die Leitung dieses Programms.</translation>
    </message>
    <message>
        <source>Run Calyx as the user who works with the modules and give that user the ports (&quot;calyx-cli doctor&quot; as that user says how).</source>
        <translation>Calyx als der Benutzer ausführen, der mit den Modulen arbeitet, und diesem Benutzer die Ports geben („calyx-cli doctor“ als dieser Benutzer sagt, wie).</translation>
    </message>
    <message>
        <source>another user</source>
        <translation>ein anderer Benutzer</translation>
    </message>
    <message>
        <source>%1 is %2.</source>
        <translation>%1 ist %2.</translation>
    </message>
    <message>
        <source>%1 is open in %2; as root, Calyx would open it all the same.</source>
        <translation>%1 ist in %2 geöffnet; als root würde Calyx ihn trotzdem öffnen.</translation>
    </message>
    <message>
        <source>Close %1 before Calyx uses this port.</source>
        <translation>%1 schließen, bevor Calyx diesen Port verwendet.</translation>
    </message>
    <message>
        <source>%1 is running. %2</source>
        <translation>%1 läuft. %2</translation>
    </message>
    <message>
        <source>the group root owns system files and folders; a member may change some of them</source>
        <translation>der Gruppe root gehören Systemdateien und -ordner; ein Mitglied darf manche davon ändern</translation>
    </message>
    <message>
        <source>a member of shadow may read the password hashes of every account</source>
        <translation>ein Mitglied von shadow darf die Passwort-Hashes aller Konten lesen</translation>
    </message>
    <message>
        <source>a member of disk may read and write every disk directly, and with that every file</source>
        <translation>ein Mitglied von disk darf jede Festplatte direkt lesen und schreiben und damit jede Datei</translation>
    </message>
    <message>
        <source>a member of kmem may read the kernel&apos;s memory</source>
        <translation>ein Mitglied von kmem darf den Speicher des Kernels lesen</translation>
    </message>
    <message>
        <source>a member of tty may write into every user&apos;s terminal</source>
        <translation>ein Mitglied von tty darf in das Terminal jedes Benutzers schreiben</translation>
    </message>
    <message>
        <source>a member of sudo may run any command as root</source>
        <translation>ein Mitglied von sudo darf jeden Befehl als root ausführen</translation>
    </message>
    <message>
        <source>a member of wheel may run any command as root</source>
        <translation>ein Mitglied von wheel darf jeden Befehl als root ausführen</translation>
    </message>
    <message>
        <source>a member of admin may run any command as root</source>
        <translation>ein Mitglied von admin darf jeden Befehl als root ausführen</translation>
    </message>
    <message>
        <source>a member of adm may read the system&apos;s logs</source>
        <translation>ein Mitglied von adm darf die Protokolle des Systems lesen</translation>
    </message>
    <message>
        <source>a member of docker may become root</source>
        <translation>ein Mitglied von docker kann root werden</translation>
    </message>
    <message>
        <source>a member of lxd may become root</source>
        <translation>ein Mitglied von lxd kann root werden</translation>
    </message>
    <message>
        <source>a member of input may read every key typed on this machine</source>
        <translation>ein Mitglied von input kann jede auf diesem Rechner getippte Taste mitlesen</translation>
    </message>
    <message>
        <source>%1 is not a group for serial ports: a member may use whatever else belongs to it</source>
        <translation>%1 ist keine Gruppe für serielle Ports: ein Mitglied darf alles andere nutzen, was ihr gehört</translation>
    </message>
    <message>
        <source>Give the module&apos;s port to the user at the desktop with a udev rule instead: %1 prints one for the modules attached now, to be saved as %2 (%3 explains it).</source>
        <translation>Den Port des Moduls stattdessen mit einer udev-Regel dem Benutzer am Desktop geben: %1 gibt eine für die jetzt angeschlossenen Module aus, zu speichern als %2 (%3 erklärt sie).</translation>
    </message>
    <message>
        <source>Add the user to the group %1: %2, then log out and in again.</source>
        <translation>Den Benutzer zur Gruppe %1 hinzufügen: %2, dann ab- und wieder anmelden.</translation>
    </message>
    <message>
        <source>Do not add %1 to the group %2: %3. %4</source>
        <translation>%1 nicht zur Gruppe %2 hinzufügen: %3. %4</translation>
    </message>
    <message>
        <source>ModemManager looks for modems: for several seconds after a serial port appears it opens the port and sends AT commands to it, so the port is busy meanwhile and a module receives bytes it does not expect.</source>
        <translation>ModemManager sucht nach Modems: einige Sekunden lang, nachdem ein serieller Port erscheint, öffnet er den Port und sendet AT-Befehle; der Port ist so lange belegt, und ein Modul empfängt Bytes, die es nicht erwartet.</translation>
    </message>
    <message>
        <source>Wait a few seconds and look again. To keep ModemManager away from the modules for good, give their ports ENV{ID_MM_DEVICE_IGNORE}=&quot;1&quot; with a udev rule: %1 prints one for the modules attached now (%2 explains it). If this machine uses no modem, %3 stops ModemManager for good.</source>
        <translation>Einige Sekunden warten und erneut nachsehen. Um ModemManager dauerhaft von den Modulen fernzuhalten, ihren Ports mit einer udev-Regel ENV{ID_MM_DEVICE_IGNORE}=&quot;1&quot; geben: %1 gibt eine für die jetzt angeschlossenen Module aus (%2 erklärt sie). Nutzt dieser Rechner kein Modem, beendet %3 ModemManager dauerhaft.</translation>
    </message>
    <message>
        <source>communications (CDC)</source>
        <translation>Kommunikation (CDC)</translation>
    </message>
    <message>
        <source>CDC data</source>
        <translation>CDC-Daten</translation>
    </message>
    <message>
        <source>vendor-specific</source>
        <translation>herstellerspezifisch</translation>
    </message>
    <message>
        <source>interface %1, class %2 (%3)</source>
        <translation>Schnittstelle %1, Klasse %2 (%3)</translation>
    </message>
    <message>
        <source>driver %1</source>
        <translation>Treiber %1</translation>
    </message>
    <message>
        <source>The module on port %1 needs recovery: %2.</source>
        <translation>Das Modul an Port %1 muss wiederhergestellt werden: %2.</translation>
    </message>
    <message>
        <source>The module on port %1 (%2) needs recovery: %3.</source>
        <translation>Das Modul an Port %1 (%2) muss wiederhergestellt werden: %3.</translation>
    </message>
    <message>
        <source>Run %1 to bring it back.</source>
        <translation>%1 ausführen, um es wiederherzustellen.</translation>
    </message>
    <message>
        <source>TYPE is its module type: KITE-3G, MOTH2 or KITE-3D.</source>
        <translation>TYPE ist sein Modultyp: KITE-3G, MOTH2 oder KITE-3D.</translation>
    </message>
    <message>
        <source>Port %1 could not be opened: %2.</source>
        <translation>Port %1 konnte nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>Check the port server on that host (&quot;calyx-cli doctor --ser2net&quot; there prints its configuration).</source>
        <translation>Den Portserver auf jenem Rechner prüfen („calyx-cli doctor --ser2net“ gibt dort seine Konfiguration aus).</translation>
    </message>
</context>
<context>
    <name>PortHintBar</name>
    <message>
        <source>Dismiss</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>PortUrl</name>
    <message>
        <source>a port URL begins with rfc2217:// or rfc2217+tls://</source>
        <translation>eine Port-URL beginnt mit rfc2217:// oder rfc2217+tls://</translation>
    </message>
    <message>
        <source>the IPv6 address has no closing bracket</source>
        <translation>der IPv6-Adresse fehlt die schließende Klammer</translation>
    </message>
    <message>
        <source>the URL names no TCP port: write HOST:PORT with %1 for the port number, e.g. rack3:400%1</source>
        <translation>die URL nennt keinen TCP-Port: HOST:PORT mit %1 für die Portnummer schreiben, z. B. rack3:400%1</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no host name or address</source>
        <translation>„%1“ ist kein Rechnername und keine Adresse</translation>
    </message>
    <message>
        <source>the TCP port must be digits with %1 once for the port number, e.g. 400%1</source>
        <translation>der TCP-Port muss aus Ziffern mit einmal %1 für die Portnummer bestehen, z. B. 400%1</translation>
    </message>
    <message>
        <source>the TCP port of port number %1 would be %2, outside 1 to 65535</source>
        <translation>der TCP-Port der Portnummer %1 wäre %2, außerhalb von 1 bis 65535</translation>
    </message>
    <message>
        <source>unknown URL option &quot;%1&quot;</source>
        <translation>unbekannte URL-Option „%1“</translation>
    </message>
    <message>
        <source>a TLS URL needs the CA certificates to check the port server with: add ?ca=FILE</source>
        <translation>eine TLS-URL braucht die CA-Zertifikate, mit denen der Portserver geprüft wird: ?ca=FILE anfügen</translation>
    </message>
</context>
<context>
    <name>ReconnectThread</name>
    <message>
        <source>Connection in progress - Module reconnect FAILED!!</source>
        <translation>Verbindungsaufbau läuft – Wiederverbinden des Moduls FEHLGESCHLAGEN!!</translation>
    </message>
    <message>
        <source>Reconnecting...</source>
        <translation>Verbindung wird wiederhergestellt …</translation>
    </message>
    <message>
        <source>Module update FAILED!</source>
        <translation>Modul-Update FEHLGESCHLAGEN!</translation>
    </message>
    <message>
        <source>Reconnect failed: port %1 is busy (another program is using it).</source>
        <translation>Wiederverbinden fehlgeschlagen: Port %1 ist belegt (ein anderes Programm verwendet ihn).</translation>
    </message>
    <message>
        <source>Another module answered; the module under update (%1) did not come back.</source>
        <translation>Ein anderes Modul hat geantwortet; das Modul im Update (%1) ist nicht zurückgekehrt.</translation>
    </message>
    <message>
        <source>Rebooting the module...</source>
        <translation>Das Modul wird neu gestartet …</translation>
    </message>
    <message>
        <source>Connected to the module.</source>
        <translation>Mit dem Modul verbunden.</translation>
    </message>
</context>
<context>
    <name>RecoveryAdvice</name>
    <message>
        <source>The module on port %1 has no application: it runs its safe-boot firmware, and nothing shows which module it is. Look at its label, then run calyx-cli update --port %1 --model TYPE (KITE-3G, MOTH2 or KITE-3D) to bring it back.</source>
        <translation>Das Modul an Port %1 hat keine Anwendung: Es läuft mit seiner Safe-Boot-Firmware, und nichts zeigt, welches Modul es ist. Das Etikett ansehen, dann calyx-cli update --port %1 --model TYP (KITE-3G, MOTH2 oder KITE-3D) ausführen, um es wiederherzustellen.</translation>
    </message>
    <message>
        <source>The module on port %1 has no application: it runs its safe-boot firmware, and nothing shows which module it is (it might be %2). Look at its label, then run calyx-cli update --port %1 --model TYPE --serial SN to bring it back (TYPE: KITE-3G, MOTH2 or KITE-3D; leave --serial out if it is none of those).</source>
        <translation>Das Modul an Port %1 hat keine Anwendung: Es läuft mit seiner Safe-Boot-Firmware, und nichts zeigt, welches Modul es ist (es könnte %2 sein). Das Etikett ansehen, dann calyx-cli update --port %1 --model TYP --serial SN ausführen, um es wiederherzustellen (TYP: KITE-3G, MOTH2 oder KITE-3D; --serial weglassen, wenn es keines dieser Module ist).</translation>
    </message>
    <message>
        <source>%1 runs its application, but its last update did not finish (its release number, at least, was not written).</source>
        <translation>%1 läuft mit seiner Anwendung, aber sein letztes Update wurde nicht beendet (zumindest seine Release-Nummer wurde nicht geschrieben).</translation>
    </message>
    <message>
        <source>The module</source>
        <translation>Das Modul</translation>
    </message>
    <message>
        <source>%1 has no application: it runs its safe-boot firmware. Run calyx-cli update --model TYPE (KITE-3G, MOTH2 or KITE-3D) to bring it back.</source>
        <translation>%1 hat keine Anwendung: Es läuft mit seiner Safe-Boot-Firmware. calyx-cli update --model TYPE (KITE-3G, MOTH2 oder KITE-3D) ausführen, um es wiederherzustellen.</translation>
    </message>
    <message>
        <source>%1 has no application: it runs its safe-boot firmware. Run calyx-cli update to bring it back to release %2.</source>
        <translation>%1 hat keine Anwendung: Es läuft mit seiner Safe-Boot-Firmware. calyx-cli update ausführen, um es auf Release %2 wiederherzustellen.</translation>
    </message>
    <message>
        <source>%1 runs its application, but its FPGA %2 reads as erased (an image transfer was cut short).</source>
        <translation>%1 führt seine Anwendung aus, aber sein FPGA %2 liest sich als gelöscht (eine Image-Übertragung wurde abgebrochen).</translation>
    </message>
    <message>
        <source>%1 runs its application, but its lookup table %2 of FPGA %3 reads as erased (a transfer was cut short).</source>
        <translation>%1 führt seine Anwendung aus, aber seine Lookup-Tabelle %2 von FPGA %3 liest sich als gelöscht (eine Übertragung wurde abgebrochen).</translation>
    </message>
    <message>
        <source>%1 runs its application, but its application, FPGA and lookup table versions match no release of its type (an update was cut short).</source>
        <translation>%1 führt seine Anwendung aus, aber die Versionen seiner Anwendung, FPGAs und Lookup-Tabellen passen zu keinem Release seines Typs (ein Update wurde abgebrochen).</translation>
    </message>
    <message>
        <source>Run calyx-cli update to bring it to release %1.</source>
        <translation>calyx-cli update ausführen, um es auf Release %1 zu bringen.</translation>
    </message>
</context>
<context>
    <name>RecoveryNeed</name>
    <message>
        <source>update not finished</source>
        <translation>Update nicht beendet</translation>
    </message>
    <message>
        <source>no application</source>
        <translation>keine Anwendung</translation>
    </message>
    <message>
        <source>FPGA %1 erased</source>
        <translation>FPGA %1 gelöscht</translation>
    </message>
    <message>
        <source>lookup table %1 of FPGA %2 erased</source>
        <translation>Lookup-Tabelle %1 von FPGA %2 gelöscht</translation>
    </message>
    <message>
        <source>versions match no release</source>
        <translation>Versionen passen zu keinem Release</translation>
    </message>
</context>
<context>
    <name>RecoveryRecord</name>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>SafeFile</name>
    <message>
        <source>the folder %1 on its way is a symbolic link that belongs to another user</source>
        <translation>der Ordner %1 auf dem Weg dorthin ist eine symbolische Verknüpfung, die einem anderen Benutzer gehört</translation>
    </message>
    <message>
        <source>it is a symbolic link that belongs to another user; Calyx does not write through it</source>
        <translation>es ist eine symbolische Verknüpfung, die einem anderen Benutzer gehört; Calyx folgt ihr beim Schreiben nicht</translation>
    </message>
    <message>
        <source>it is a symbolic link in a folder that is not yours; Calyx does not write through it</source>
        <translation>es ist eine symbolische Verknüpfung in einem Ordner, der nicht Ihnen gehört; Calyx folgt ihr beim Schreiben nicht</translation>
    </message>
    <message>
        <source>it is a symbolic link to a file that does not exist</source>
        <translation>es ist eine symbolische Verknüpfung auf eine Datei, die nicht existiert</translation>
    </message>
    <message>
        <source>it is a symbolic link to something that is not a regular file</source>
        <translation>es ist eine symbolische Verknüpfung auf etwas, das keine reguläre Datei ist</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>es ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>it is not a folder</source>
        <translation>es ist kein Ordner</translation>
    </message>
    <message>
        <source>the folder belongs to another user; choose a folder of your own or a new one</source>
        <translation>der Ordner gehört einem anderen Benutzer; einen eigenen oder einen neuen Ordner wählen</translation>
    </message>
    <message>
        <source>the folder is not empty; choose an empty or a new folder</source>
        <translation>der Ordner ist nicht leer; einen leeren oder einen neuen Ordner wählen</translation>
    </message>
    <message>
        <source>%1 is no name for a file in a folder</source>
        <translation>%1 ist kein Name für eine Datei in einem Ordner</translation>
    </message>
    <message>
        <source>the folder %1 cannot be made: %2</source>
        <translation>der Ordner %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>%1 is not a folder of your own</source>
        <translation>%1 ist kein Ordner, der Ihnen gehört</translation>
    </message>
    <message>
        <source>%1 already exists</source>
        <translation>%1 existiert bereits</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>the folder %1 on its way belongs to another user</source>
        <translation>der Ordner %1 auf dem Weg dorthin gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>the folder %1 on its way can be changed by every user</source>
        <translation>der Ordner %1 auf dem Weg dorthin kann von jedem Benutzer geändert werden</translation>
    </message>
    <message>
        <source>the folder %1 does not exist</source>
        <translation>der Ordner %1 existiert nicht</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 ist kein Ordner</translation>
    </message>
    <message>
        <source>the folder %1 kept changing while it was opened</source>
        <translation>der Ordner %1 hat sich beim Öffnen immer wieder geändert</translation>
    </message>
    <message>
        <source>it is a symbolic link; Calyx does not write through it</source>
        <translation>es ist eine symbolische Verknüpfung; Calyx folgt ihr beim Schreiben nicht</translation>
    </message>
    <message>
        <source>%1 is a symbolic link</source>
        <translation>%1 ist eine symbolische Verknüpfung</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>%1 holds %2 bytes, more than the %3 it may hold</source>
        <translation>%1 enthält %2 Bytes, mehr als die erlaubten %3</translation>
    </message>
    <message>
        <source>%1 holds more than the %2 bytes it may hold</source>
        <translation>%1 enthält mehr als die erlaubten %2 Bytes</translation>
    </message>
    <message>
        <source>the line was cut short</source>
        <translation>die Zeile wurde abgeschnitten</translation>
    </message>
    <message>
        <source>it changed while it was being written; try again</source>
        <translation>es hat sich beim Schreiben geändert; bitte erneut versuchen</translation>
    </message>
</context>
<context>
    <name>Ser2netConfig</name>
    <message>
        <source>ser2net configuration for the Orvex modules attached to %1,</source>
        <translation>ser2net-Konfiguration für die an %1 angeschlossenen Orvex-Module,</translation>
    </message>
    <message>
        <source>written by &quot;calyx-cli doctor --ser2net&quot;. Save it as /etc/ser2net.yaml and restart ser2net.</source>
        <translation>geschrieben von „calyx-cli doctor --ser2net“. Als /etc/ser2net.yaml speichern und ser2net neu starten.</translation>
    </message>
    <message>
        <source>On the desk: CALYX_PORT_PATTERN=&apos;%1&apos;</source>
        <translation>Am Arbeitsplatz: CALYX_PORT_PATTERN=&apos;%1&apos;</translation>
    </message>
    <message>
        <source>TLS: put this host&apos;s key and a certificate for the name %1, signed by your site&apos;s CA,</source>
        <translation>TLS: den Schlüssel dieses Rechners und ein Zertifikat für den Namen %1, signiert von der CA Ihres Standorts,</translation>
    </message>
    <message>
        <source>at the two paths below; the desk checks it against SITE-CA.pem.</source>
        <translation>unter die beiden Pfade unten legen; der Arbeitsplatz prüft es gegen SITE-CA.pem.</translation>
    </message>
    <message>
        <source>PLAIN TEXT: anyone on the network can read and change what is sent, and the desk</source>
        <translation>KLARTEXT: jeder im Netz kann lesen und verändern, was gesendet wird, und der Arbeitsplatz</translation>
    </message>
    <message>
        <source>needs --insecure. Use it on a network of its own only.</source>
        <translation>braucht --insecure. Nur in einem eigenen Netz verwenden.</translation>
    </message>
    <message>
        <source>no /dev/serial/by-id name: the module may come back from a reboot on another port</source>
        <translation>kein Name unter /dev/serial/by-id: das Modul kann nach einem Neustart an einem anderen Port zurückkommen</translation>
    </message>
    <message>
        <source>left out: its device name cannot be written here safely</source>
        <translation>ausgelassen: sein Gerätename lässt sich hier nicht sicher schreiben</translation>
    </message>
</context>
<context>
    <name>SetConfigHeaderThread</name>
    <message>
        <source>Configuring the module...</source>
        <translation>Das Modul wird konfiguriert …</translation>
    </message>
    <message>
        <source>Module configure FAILED!</source>
        <translation>Konfiguration des Moduls FEHLGESCHLAGEN!</translation>
    </message>
    <message>
        <source>Module configure succeeded</source>
        <translation>Konfiguration des Moduls erfolgreich</translation>
    </message>
</context>
<context>
    <name>SettingsDiff</name>
    <message>
        <source>%1: [%2] %3 is not a setting of a %2 module; it is left out of the comparison.</source>
        <translation>%1: [%2] %3 ist keine Einstellung eines %2-Moduls; sie bleibt beim Vergleich außen vor.</translation>
    </message>
    <message>
        <source>%1: %2 = %3 is outside its list; a module would receive %4.</source>
        <translation>%1: %2 = %3 liegt außerhalb seiner Liste; ein Modul bekäme %4.</translation>
    </message>
    <message>
        <source>%1 is not a model with settings.</source>
        <translation>%1 ist kein Modell mit Einstellungen.</translation>
    </message>
    <message>
        <source>A %1 module&apos;s settings cannot be compared with a %2 module&apos;s.</source>
        <translation>Die Einstellungen eines %1-Moduls lassen sich nicht mit denen eines %2-Moduls vergleichen.</translation>
    </message>
    <message>
        <source>%1 holds settings for a %2 module; the module is a %3.</source>
        <translation>%1 enthält Einstellungen für ein %2-Modul; das Modul ist ein %3.</translation>
    </message>
    <message>
        <source>%1 holds no settings for a %2 module: the group [%2] is missing.</source>
        <translation>%1 enthält keine Einstellungen für ein %2-Modul: die Gruppe [%2] fehlt.</translation>
    </message>
    <message>
        <source>A %1 module has no settings.</source>
        <translation>Ein %1-Modul hat keine Einstellungen.</translation>
    </message>
    <message>
        <source>no model</source>
        <translation>kein Modell</translation>
    </message>
    <message>
        <source>%1 holds settings for %2, %3 for %4: they hold no model in common.</source>
        <translation>%1 enthält Einstellungen für %2, %3 für %4: sie haben kein Modell gemeinsam.</translation>
    </message>
</context>
<context>
    <name>SettingsListText</name>
    <message>
        <source>Code %1</source>
        <translation>Code %1</translation>
    </message>
    <message>
        <source>Settings loaded; values outside their lists (shown as &quot;Code N&quot;): %1.</source>
        <translation>Einstellungen geladen; Werte außerhalb ihrer Listen (als „Code N“ angezeigt): %1.</translation>
    </message>
</context>
<context>
    <name>StateFolder</name>
    <message>
        <source>The state folder %1 belongs to another user; Calyx keeps its records only in a folder of your own. Remove it, or set XDG_STATE_HOME to a folder of your own.</source>
        <translation>Der Zustandsordner %1 gehört einem anderen Benutzer; Calyx führt seine Aufzeichnungen nur in einem eigenen Ordner. Entfernen Sie ihn oder setzen Sie XDG_STATE_HOME auf einen eigenen Ordner.</translation>
    </message>
    <message>
        <source>The state folder %1 can be written by other users (mode %2); make it yours alone with &quot;chmod 700 %1&quot;.</source>
        <translation>Der Zustandsordner %1 kann von anderen Benutzern beschrieben werden (Modus %2); mit „chmod 700 %1“ gehört er Ihnen allein.</translation>
    </message>
    <message>
        <source>The state folder %1 cannot be used: %2. Set XDG_STATE_HOME to a folder of your own.</source>
        <translation>Der Zustandsordner %1 kann nicht verwendet werden: %2. Setzen Sie XDG_STATE_HOME auf einen eigenen Ordner.</translation>
    </message>
</context>
<context>
    <name>StatusCodes</name>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Unknown device</source>
        <translation>Unbekanntes Gerät</translation>
    </message>
    <message>
        <source>Protocol mismatch</source>
        <translation>Protokoll passt nicht</translation>
    </message>
    <message>
        <source>Bad read of Module Type ID</source>
        <translation>Modultyp-ID falsch gelesen</translation>
    </message>
    <message>
        <source>No Module Type</source>
        <translation>Kein Modultyp</translation>
    </message>
    <message>
        <source>Bad Module Type</source>
        <translation>Ungültiger Modultyp</translation>
    </message>
    <message>
        <source>No module information</source>
        <translation>Keine Modulinformationen</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>Bad FPGA version</source>
        <translation>Ungültige FPGA-Version</translation>
    </message>
    <message>
        <source>Data config disabled</source>
        <translation>Datenkonfiguration gesperrt</translation>
    </message>
    <message>
        <source>Type Support Not Installed</source>
        <translation>Typunterstützung nicht installiert</translation>
    </message>
    <message>
        <source>Wrong module</source>
        <translation>Falsches Modul</translation>
    </message>
    <message>
        <source>Unknown error code</source>
        <translation>Unbekannter Fehlercode</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>The last message. Click it to see the earlier ones.</source>
        <translation>Die letzte Meldung. Klicken, um die früheren anzuzeigen.</translation>
    </message>
</context>
<context>
    <name>SupportReport</name>
    <message>
        <source>Support report written to %1</source>
        <translation>Support-Bericht nach %1 geschrieben</translation>
    </message>
    <message>
        <source>The support report could not be written to %1: %2</source>
        <translation>Der Support-Bericht konnte nicht nach %1 geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>UnavailablePorts</name>
    <message>
        <source>%1, pid %2</source>
        <translation>%1, PID %2</translation>
    </message>
    <message>
        <source>PID %1</source>
        <translation>PID %1</translation>
    </message>
    <message>
        <source>another Calyx process</source>
        <translation>ein anderer Calyx-Prozess</translation>
    </message>
    <message>
        <source>The module %1 is being updated by %2; it is left alone until that update has ended.</source>
        <translation>Das Modul %1 wird gerade von %2 aktualisiert; es bleibt unberührt, bis dieses Update beendet ist.</translation>
    </message>
    <message>
        <source>Port:%1 (busy: held by another program)</source>
        <translation>Port:%1 (belegt: von einem anderen Programm gehalten)</translation>
    </message>
    <message>
        <source>Port:%1 (busy: %2)</source>
        <translation>Port:%1 (belegt: %2)</translation>
    </message>
    <message>
        <source>Port:%1 (being updated by PID %2)</source>
        <translation>Port:%1 (wird von PID %2 aktualisiert)</translation>
    </message>
    <message>
        <source>Port:%1 (being updated by another Calyx process)</source>
        <translation>Port:%1 (wird von einem anderen Calyx-Prozess aktualisiert)</translation>
    </message>
    <message>
        <source>Port %1 is busy: held by another program.</source>
        <translation>Port %1 ist belegt: von einem anderen Programm gehalten.</translation>
    </message>
    <message>
        <source>Port %1 is busy: %2.</source>
        <translation>Port %1 ist belegt: %2.</translation>
    </message>
</context>
<context>
    <name>UnknownPage</name>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>No Device</source>
        <translation>Kein Gerät</translation>
    </message>
</context>
<context>
    <name>UnknownUi</name>
    <message>
        <source>Unknown Device</source>
        <translation>Unbekanntes Gerät</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
</context>
<context>
    <name>UpdateCNCAppThread</name>
    <message>
        <source>Updating CNC Application...</source>
        <translation>CNC-Anwendung wird aktualisiert …</translation>
    </message>
    <message>
        <source>Update of CNC Application FAILED!</source>
        <translation>Update der CNC-Anwendung FEHLGESCHLAGEN!</translation>
    </message>
    <message>
        <source>Update of CNC Application succeeded!</source>
        <translation>Update der CNC-Anwendung erfolgreich!</translation>
    </message>
</context>
<context>
    <name>UpdateChain</name>
    <message>
        <source>Not Connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>A Release Version must be selected!</source>
        <translation>Es muss eine Release-Version ausgewählt sein!</translation>
    </message>
</context>
<context>
    <name>UpdateClaim</name>
    <message>
        <source>%1 cannot be made: %2</source>
        <translation>%1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 is a symbolic link, not a folder of your own</source>
        <translation>%1 ist eine symbolische Verknüpfung, kein Ordner, der Ihnen gehört</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 ist kein Ordner</translation>
    </message>
    <message>
        <source>%1 belongs to another user</source>
        <translation>%1 gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>%1 cannot be made private: %2</source>
        <translation>%1 kann nicht privat gemacht werden: %2</translation>
    </message>
    <message>
        <source>XDG_RUNTIME_DIR is not set, and %1.</source>
        <translation>XDG_RUNTIME_DIR ist nicht gesetzt, und %1.</translation>
    </message>
    <message>
        <source>XDG_RUNTIME_DIR (%1) is no folder, and %2.</source>
        <translation>XDG_RUNTIME_DIR (%1) ist kein Ordner, und %2.</translation>
    </message>
    <message>
        <source>%1, and %2.</source>
        <translation>%1, und %2.</translation>
    </message>
    <message>
        <source>The update was not started: Calyx cannot take its claim on the module, which keeps other Calyx programs off it during the update. %1 Set XDG_RUNTIME_DIR to a folder of your own (normally /run/user/&lt;your uid&gt;) or have the folder removed; calyx-cli update --no-update-claim updates without a claim.</source>
        <translation>Das Update wurde nicht gestartet: Calyx kann seine Sperre auf das Modul nicht setzen, die andere Calyx-Programme während des Updates vom Modul fernhält. %1 XDG_RUNTIME_DIR auf einen eigenen Ordner setzen (normalerweise /run/user/&lt;your uid&gt;) oder den Ordner entfernen lassen; calyx-cli update --no-update-claim aktualisiert ohne Sperre.</translation>
    </message>
    <message>
        <source>The claim file %1 cannot be opened: %2.</source>
        <translation>Die Sperrdatei %1 kann nicht geöffnet werden: %2.</translation>
    </message>
</context>
<context>
    <name>UpdateCleanupThread</name>
    <message>
        <source>Manufacturing - Power Cycle</source>
        <translation>Fertigung – Aus- und Einschalten</translation>
    </message>
    <message>
        <source>Manufacturing - Update Complete</source>
        <translation>Fertigung – Update abgeschlossen</translation>
    </message>
    <message>
        <source>Update Succeeded</source>
        <translation>Update erfolgreich</translation>
    </message>
    <message>
        <source>Update failed: %1.</source>
        <translation>Update fehlgeschlagen: %1.</translation>
    </message>
    <message>
        <source>Update Failed: Error=%1</source>
        <translation>Update fehlgeschlagen: Fehler=%1</translation>
    </message>
    <message>
        <source>Update Failed: %1</source>
        <translation>Update fehlgeschlagen: %1</translation>
    </message>
</context>
<context>
    <name>UpdateFPGAThread</name>
    <message>
        <source>Updating FPGA %1...</source>
        <translation>FPGA %1 wird aktualisiert …</translation>
    </message>
    <message>
        <source>Update of FPGA %1 FAILED!</source>
        <translation>Update von FPGA %1 FEHLGESCHLAGEN!</translation>
    </message>
    <message>
        <source>Update of FPGA %1!</source>
        <translation>Update von FPGA %1 erfolgreich!</translation>
    </message>
    <message>
        <source>Updating Lookup Table %1...</source>
        <translation>Lookup-Tabelle %1 wird aktualisiert …</translation>
    </message>
    <message>
        <source>Update of Lookup Table %1 FAILED!</source>
        <translation>Update von Lookup-Tabelle %1 FEHLGESCHLAGEN!</translation>
    </message>
    <message>
        <source>Update of Lookup Table %1 succeeded!</source>
        <translation>Update von Lookup-Tabelle %1 erfolgreich!</translation>
    </message>
</context>
<context>
    <name>UpdatePreflight</name>
    <message>
        <source>Update refused: %1</source>
        <translation>Update abgelehnt: %1</translation>
    </message>
    <message>
        <source>the release names no file for the %1.</source>
        <translation>das Release nennt keine Datei für: %1.</translation>
    </message>
    <message>
        <source>%1 (%2) does not exist.</source>
        <translation>%1 (%2) existiert nicht.</translation>
    </message>
    <message>
        <source>%1 (%2) is not a regular file.</source>
        <translation>%1 (%2) ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>%1 (%2) is empty.</source>
        <translation>%1 (%2) ist leer.</translation>
    </message>
    <message>
        <source>%1 (%2) holds %3 bytes; the %2 may hold at most %4 bytes.</source>
        <translation>%1 (%2) enthält %3 Bytes; %2 darf höchstens %4 Bytes enthalten.</translation>
    </message>
    <message>
        <source>%1 (%2) cannot be read: %3.</source>
        <translation>%1 (%2) kann nicht gelesen werden: %3.</translation>
    </message>
    <message>
        <source>controller application</source>
        <translation>Controller-Anwendung</translation>
    </message>
    <message>
        <source>module type description</source>
        <translation>Modultyp-Beschreibung</translation>
    </message>
    <message>
        <source>no reader for module type descriptions.</source>
        <translation>kein Leser für Modultyp-Beschreibungen.</translation>
    </message>
    <message>
        <source>the module type description %1 of release %2 cannot be read: %3</source>
        <translation>die Modultyp-Beschreibung %1 des Release %2 kann nicht gelesen werden: %3</translation>
    </message>
    <message>
        <source>release %1 names FPGA %2, which its module type description %3 lacks.</source>
        <translation>Release %1 nennt FPGA %2, das in seiner Modultyp-Beschreibung %3 fehlt.</translation>
    </message>
    <message>
        <source>FPGA %1 image</source>
        <translation>Image von FPGA %1</translation>
    </message>
    <message>
        <source>lookup table %1 of FPGA %2</source>
        <translation>Lookup-Tabelle %1 von FPGA %2</translation>
    </message>
    <message>
        <source>%1 (%2) is refused: %3.</source>
        <translation>%1 (%2) wird abgelehnt: %3.</translation>
    </message>
    <message>
        <source>the catalog entry %1.</source>
        <translation>der Katalogeintrag %1.</translation>
    </message>
</context>
<context>
    <name>UpdateStageThread</name>
    <message>
        <source>Firmware file missing or unreadable: %1</source>
        <translation>Firmware-Datei fehlt oder ist nicht lesbar: %1</translation>
    </message>
</context>
<context>
    <name>UpdateTabText</name>
    <message>
        <source>If it is only slow to come back from its reboot, run it with --reconnect-wait SECONDS.</source>
        <translation>Wenn es nur langsam aus seinem Neustart zurückkommt, mit --reconnect-wait SEKUNDEN ausführen.</translation>
    </message>
    <message>
        <source>the module under update</source>
        <translation>das Modul im Update</translation>
    </message>
    <message>
        <source>no serial number</source>
        <translation>keine Seriennummer</translation>
    </message>
    <message>
        <source>The update was not started: its recovery record could not be written (%1). Without it a module cut off in its safe-boot firmware could not be told apart afterwards.</source>
        <translation>Das Update wurde nicht gestartet: Sein Wiederherstellungseintrag konnte nicht geschrieben werden (%1). Ohne ihn ließe sich ein Modul, das in seiner Safe-Boot-Firmware stehen bleibt, danach nicht zuordnen.</translation>
    </message>
    <message>
        <source>Choose the module&apos;s type first: it runs its safe-boot firmware, which tells no type.</source>
        <translation>Zuerst den Typ des Moduls wählen: Es läuft mit seiner Safe-Boot-Firmware, die keinen Typ nennt.</translation>
    </message>
    <message>
        <source>Choose the module&apos;s type first: it runs its safe-boot firmware, which tells no type, and nothing shows which module it is (it might be %1).</source>
        <translation>Zuerst den Typ des Moduls wählen: Es läuft mit seiner Safe-Boot-Firmware, die keinen Typ nennt, und nichts zeigt, welches Modul es ist (es könnte %1 sein).</translation>
    </message>
    <message>
        <source>After the reboot the module on port %1 (%2) reports the type %3, not %4, whose application it was given; nothing more was written to it. Update it again naming its own type.</source>
        <translation>Nach dem Neustart meldet das Modul an Port %1 (%2) den Typ %3, nicht %4, dessen Anwendung es bekam; es wurde nichts mehr darauf geschrieben. Erneut aktualisieren und dabei seinen eigenen Typ nennen.</translation>
    </message>
    <message>
        <source>After the reboot another module, %1, answered on port %2 (%3) in place of %4; nothing more was written to it.</source>
        <translation>Nach dem Neustart antwortete ein anderes Modul, %1, an Port %2 (%3) an Stelle von %4; es wurde nichts mehr darauf geschrieben.</translation>
    </message>
    <message>
        <source>After the reboot a module in safe boot answered on port %1 (%2); nothing shows that it is %3, so nothing more was written to it.</source>
        <translation>Nach dem Neustart antwortete ein Modul im Safe-Boot an Port %1 (%2); nichts zeigt, dass es %3 ist, darum wurde nichts mehr darauf geschrieben.</translation>
    </message>
    <message>
        <source>&lt;p&gt;Your converter appears to be up to date. Update anyway?&lt;p&gt;This may take up to a minute to complete. Do not unplug Converter during this operation.</source>
        <translation>&lt;p&gt;Der Konverter scheint auf dem neuesten Stand zu sein. Trotzdem aktualisieren?&lt;p&gt;Das kann bis zu einer Minute dauern. Den Konverter währenddessen nicht abziehen.</translation>
    </message>
    <message>
        <source>&lt;p&gt;Are you sure you want to update Converter firmware?&lt;p&gt;This may take up to a minute to complete. Do not unplug Converter during this operation.</source>
        <translation>&lt;p&gt;Soll die Firmware des Konverters wirklich aktualisiert werden?&lt;p&gt;Das kann bis zu einer Minute dauern. Den Konverter währenddessen nicht abziehen.</translation>
    </message>
    <message>
        <source>%1 was sent the release&apos;s files, but does not report the release&apos;s versions: the installation&apos;s file for the item named above is wrong or mislabeled. Running the update again would send the same file; replace the installation&apos;s firmware files first.</source>
        <translation>%1 wurden die Dateien des Release geschickt, aber es meldet nicht die Versionen des Release: Die Datei der Installation für das oben genannte Teil ist falsch oder falsch beschriftet. Ein erneutes Update würde dieselbe Datei schicken; zuerst die Firmware-Dateien der Installation ersetzen.</translation>
    </message>
    <message>
        <source>%1 was rebooting into its new application when the update stopped. Once it answers, run calyx-cli update again to finish it.</source>
        <translation>%1 startete gerade in seine neue Anwendung neu, als das Update anhielt. Sobald es antwortet, calyx-cli update erneut ausführen, um es zu beenden.</translation>
    </message>
    <message>
        <source>%1 was rebooting into its new application when the update stopped. Once it answers, press Update again to finish it.</source>
        <translation>%1 startete gerade in seine neue Anwendung neu, als das Update anhielt. Sobald es antwortet, erneut Update drücken, um es zu beenden.</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Unknown Device</source>
        <translation>Unbekanntes Gerät</translation>
    </message>
    <message>
        <source>Version: %1  Sn: %2</source>
        <translation>Version: %1  SN: %2</translation>
    </message>
    <message>
        <source>Manufacturing - Power Cycle</source>
        <translation>Fertigung – Aus- und Einschalten</translation>
    </message>
    <message>
        <source>Manufacturing - First Birthday Update</source>
        <translation>Fertigung – Erstinbetriebnahme-Update</translation>
    </message>
    <message>
        <source>Manufacturing - FPGA Update</source>
        <translation>Fertigung – FPGA-Update</translation>
    </message>
    <message>
        <source>Manufacturing - Set Info</source>
        <translation>Fertigung – Info setzen</translation>
    </message>
    <message>
        <source>Needs recovery: %1; module type unknown.</source>
        <translation>Wiederherstellung nötig: %1; Modultyp unbekannt.</translation>
    </message>
    <message>
        <source>Needs recovery: %1. Update restores %2.</source>
        <translation>Wiederherstellung nötig: %1. Ein Update stellt %2 wieder her.</translation>
    </message>
    <message>
        <source>Module type...</source>
        <translation>Modultyp...</translation>
    </message>
    <message>
        <source>The module</source>
        <translation>Das Modul</translation>
    </message>
    <message>
        <source>Run calyx-cli update again to finish it.</source>
        <translation>Führen Sie calyx-cli update erneut aus, um es abzuschließen.</translation>
    </message>
    <message>
        <source>Press Update again to finish it.</source>
        <translation>Drücken Sie erneut Update, um es abzuschließen.</translation>
    </message>
    <message>
        <source>%1 did not answer after the update. Plug it in again (or power it off and on) and run calyx-cli update again to finish it.</source>
        <translation>%1 hat nach dem Update nicht geantwortet. Stecken Sie es erneut ein (oder schalten Sie es aus und wieder ein) und führen Sie calyx-cli update erneut aus, um es abzuschließen.</translation>
    </message>
    <message>
        <source>%1 did not answer after the update. Plug it in again (or power it off and on) and press Update again to finish it.</source>
        <translation>%1 hat nach dem Update nicht geantwortet. Stecken Sie es erneut ein (oder schalten Sie es aus und wieder ein) und drücken Sie erneut Update, um es abzuschließen.</translation>
    </message>
    <message>
        <source>%1 has no application now (the update stopped before its application ran); until then it runs its safe-boot firmware. %2</source>
        <translation>%1 hat jetzt keine Anwendung (das Update endete, bevor seine Anwendung lief); bis dahin läuft es mit seiner Safe-Boot-Firmware. %2</translation>
    </message>
    <message>
        <source>%1 runs its application but does not carry release %2 (installed release: %3). %4</source>
        <translation>%1 läuft mit seiner Anwendung, hat aber nicht Release %2 (installiertes Release: %3). %4</translation>
    </message>
    <message>
        <source>%1 carries release %2.</source>
        <translation>%1 hat Release %2.</translation>
    </message>
    <message>
        <source>&lt;p&gt;Your converter appears to be up to date. Update anyway?&lt;p&gt;This may take up to %1 minutes to complete. Do not unplug Converter during this operation.</source>
        <translation>&lt;p&gt;Ihr Konverter scheint auf dem neuesten Stand zu sein. Trotzdem aktualisieren?&lt;p&gt;Das kann bis zu %1 Minuten dauern. Den Konverter währenddessen nicht abziehen.</translation>
    </message>
    <message>
        <source>&lt;p&gt;Are you sure you want to update Converter firmware?&lt;p&gt;This may take up to %1 minutes to complete. Do not unplug Converter during this operation.</source>
        <translation>&lt;p&gt;Soll die Firmware des Konverters wirklich aktualisiert werden?&lt;p&gt;Das kann bis zu %1 Minuten dauern. Den Konverter währenddessen nicht abziehen.</translation>
    </message>
</context>
<context>
    <name>UpdateTabUi</name>
    <message>
        <source>Installed:</source>
        <translation>Installiert:</translation>
    </message>
    <message>
        <source>Desired:</source>
        <translation>Gewünscht:</translation>
    </message>
    <message>
        <source>Progress:</source>
        <translation>Fortschritt:</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Update message goes here.</source>
        <translation>Hier erscheinen Update-Meldungen.</translation>
    </message>
    <message>
        <source>The type of the module, which runs its safe-boot firmware and does not tell it</source>
        <translation>Der Typ des Moduls, das mit seiner Safe-Boot-Firmware läuft und ihn nicht nennt</translation>
    </message>
    <message>
        <source>Module type to recover</source>
        <translation>Modultyp für die Wiederherstellung</translation>
    </message>
</context>
<context>
    <name>UpdateVerification</name>
    <message>
        <source>the module reports %1 erased; the release has %2</source>
        <translation>das Modul meldet %1 als gelöscht; das Release hat %2</translation>
    </message>
    <message>
        <source>the module reports %1 at %2; the release has %3</source>
        <translation>das Modul meldet %1 in Version %2; das Release hat %3</translation>
    </message>
    <message>
        <source>the module runs its safe-boot firmware, not the application</source>
        <translation>das Modul läuft mit seiner Safe-Boot-Firmware, nicht mit der Anwendung</translation>
    </message>
    <message>
        <source>the module reports no application; the release has %1</source>
        <translation>das Modul meldet keine Anwendung; das Release hat %1</translation>
    </message>
    <message>
        <source>application</source>
        <translation>die Anwendung</translation>
    </message>
    <message>
        <source>the module type has no FPGA %1; the release has %2</source>
        <translation>der Modultyp hat kein FPGA %1; das Release hat %2</translation>
    </message>
    <message>
        <source>FPGA %1</source>
        <translation>FPGA %1</translation>
    </message>
    <message>
        <source>lookup table %1 of FPGA %2</source>
        <translation>Lookup-Tabelle %1 von FPGA %2</translation>
    </message>
</context>
</TS>
