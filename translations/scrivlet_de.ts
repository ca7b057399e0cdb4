<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AppDelegate</name>
    <message>
        <source>What you type stays in the editor until it can be saved.</source>
        <translation>Was Sie tippen, bleibt im Editor, bis es gespeichert werden kann.</translation>
    </message>
    <message>
        <source>Another program holds %1, so it does nothing here: record another combination.</source>
        <translation>Ein anderes Programm belegt %1, daher bewirkt es hier nichts: Nehmen Sie eine andere Kombination auf.</translation>
    </message>
</context>
<context>
    <name>EarlierVersionsDialog</name>
    <message>
        <source>&amp;Restore</source>
        <translation>Wieder&amp;herstellen</translation>
    </message>
    <message>
        <source>Makes this version the note&apos;s text again; the text it replaces becomes a version, so a restore can be undone.</source>
        <translation>Macht diese Fassung wieder zum Text der Notiz; der Text, den sie ersetzt, wird selbst eine Fassung, so lässt sich das Wiederherstellen rückgängig machen.</translation>
    </message>
    <message>
        <source>Earlier Versions</source>
        <translation>Frühere Fassungen</translation>
    </message>
    <message>
        <source>Note %1</source>
        <translation>Notiz %1</translation>
    </message>
    <message>
        <source>Versions of</source>
        <translation>Fassungen von</translation>
    </message>
    <message>
        <source>(empty first line)</source>
        <translation>(leere erste Zeile)</translation>
    </message>
    <message>
        <source>Replaced %1 (%2)</source>
        <translation>Ersetzt am %1 (%2)</translation>
    </message>
    <message>
        <source>No earlier versions of this note yet: one is kept each time the note is changed and closed.</source>
        <translation>Noch keine früheren Fassungen dieser Notiz: Jedes Mal, wenn die Notiz geändert und geschlossen wird, wird eine aufbewahrt.</translation>
    </message>
    <message>
        <source>(This version is gone.)</source>
        <translation>(Diese Fassung gibt es nicht mehr.)</translation>
    </message>
    <message>
        <source>This version could not be restored: the store did not take it. The note is as it was.</source>
        <translation>Diese Fassung konnte nicht wiederhergestellt werden: Der Speicher hat sie nicht angenommen. Die Notiz ist unverändert.</translation>
    </message>
    <message>
        <source>Another program holds the notes file: this version is restored as soon as it lets go.</source>
        <translation>Ein anderes Programm hält die Notizdatei: Diese Fassung wird wiederhergestellt, sobald es sie freigibt.</translation>
    </message>
    <message>
        <source>This version is gone: the notes file was changed since it was listed. The note is as it was.</source>
        <translation>Diese Fassung gibt es nicht mehr: Die Notizdatei wurde geändert, seit sie aufgeführt wurde. Die Notiz ist unverändert.</translation>
    </message>
    <message>
        <source>Restored the version of %1. The text it replaced is the newest version now, should you want it back.</source>
        <translation>Die Fassung vom %1 ist wiederhergestellt. Der Text, den sie ersetzt hat, ist jetzt die neueste Fassung, falls Sie ihn zurückhaben möchten.</translation>
    </message>
</context>
<context>
    <name>HotKeyCenter</name>
    <message>
        <location filename="../platform/gui/NullHotKeyCenter.cpp" line="11"/>
        <source>This desktop lets no program watch keys globally: bind “scrivlet --toggle” in your desktop&apos;s keyboard settings instead.</source>
        <translation>Diese Arbeitsumgebung lässt kein Programm Tasten global abfragen: Legen Sie stattdessen „scrivlet --toggle“ in den Tastatureinstellungen Ihrer Arbeitsumgebung auf eine Taste.</translation>
    </message>
    <message>
        <location filename="../platform/gui/X11HotKeyCenter.cpp" line="62"/>
        <source>The shortcut works in every application (X11 key grab).</source>
        <translation>Das Tastenkürzel wirkt in jedem Programm (X11-Tastengriff).</translation>
    </message>
</context>
<context>
    <name>MainViewController</name>
    <message>
        <source>Waiting for the notes file: another program holds it. Your notes show here as soon as it lets go.</source>
        <translation>Warte auf die Notizdatei: ein anderes Programm hält sie. Ihre Notizen erscheinen hier, sobald es sie freigibt.</translation>
    </message>
    <message>
        <location filename="../resources/MainViewController.ui" line="35"/>
        <source>Keep open</source>
        <translation>Offen halten</translation>
    </message>
    <message>
        <location filename="../resources/MainViewController.ui" line="39"/>
        <source>Note 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/MainViewController.ui" line="42"/>
        <source>Ctrl+1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/MainViewController.ui" line="42"/>
        <location filename="../resources/MainViewController.ui" line="45"/>
        <location filename="../resources/MainViewController.ui" line="48"/>
        <source>Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/MainViewController.ui" line="45"/>
        <source>Ctrl+2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/MainViewController.ui" line="48"/>
        <source>Ctrl+3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/MainViewController.ui" line="51"/>
        <source>Note 5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/MainViewController.ui" line="55"/>
        <location filename="../editor/MainViewController.cpp" line="42"/>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="40"/>
        <source>Pin the note open</source>
        <translation>Notiz offen anheften</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="41"/>
        <source>Keeps the note open when you click elsewhere</source>
        <translation>Hält die Notiz offen, wenn Sie woanders hinklicken</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="44"/>
        <source>Settings, export, windowed mode and quitting Scrivlet</source>
        <translation>Einstellungen, Export, Fenstermodus und Beenden von Scrivlet</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="194"/>
        <source>Your notes cannot be read: %1 What you type here is a scratch text, kept apart from your notes, never over them.</source>
        <translation>Ihre Notizen können nicht gelesen werden: %1 Was Sie hier tippen, ist ein Entwurf, der getrennt von Ihren Notizen aufbewahrt wird und sie nie überschreibt.</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="199"/>
        <source>Kept in memory only: Scrivlet cannot write its store.</source>
        <translation>Nur im Speicher: Scrivlet kann seinen Speicher nicht schreiben.</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="202"/>
        <source>Not saved: Scrivlet cannot write its store. Your text stays here.</source>
        <translation>Nicht gespeichert: Scrivlet kann seinen Speicher nicht schreiben. Ihr Text bleibt hier.</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="224"/>
        <location filename="../editor/MainViewController.cpp" line="253"/>
        <source>Note %1</source>
        <translation>Notiz %1</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="254"/>
        <source>The note shown</source>
        <translation>Die angezeigte Notiz</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="255"/>
        <source>Shows note %1</source>
        <translation>Zeigt Notiz %1</translation>
    </message>
    <message>
        <source>The note takes no text now: another program holds the notes file.</source>
        <translation>Die Notiz nimmt gerade keinen Text an: Ein anderes Programm hält die Notizdatei.</translation>
    </message>
</context>
<context>
    <name>NoteAppend</name>
    <message>
        <source>The notes cannot be read: %1</source>
        <translation>Die Notizen können nicht gelesen werden: %1</translation>
    </message>
</context>
<context>
    <name>NoteRequestHandler</name>
    <message>
        <source>The notes cannot be read: %1</source>
        <translation>Die Notizen können nicht gelesen werden: %1</translation>
    </message>
</context>
<context>
    <name>Popover</name>
    <message>
        <location filename="../platform/gui/Popover.cpp" line="25"/>
        <source>Scrivlet Note</source>
        <translation>Scrivlet-Notiz</translation>
    </message>
</context>
<context>
    <name>PortalHotKeyCenter</name>
    <message>
        <location filename="../platform/gui/PortalHotKeyCenter.cpp" line="94"/>
        <source>This desktop offers no global shortcuts to programs: bind “scrivlet --toggle” in your desktop&apos;s keyboard settings instead.</source>
        <translation>Diese Arbeitsumgebung bietet Programmen keine globalen Tastenkürzel: Legen Sie stattdessen „scrivlet --toggle“ in den Tastatureinstellungen Ihrer Arbeitsumgebung auf eine Taste.</translation>
    </message>
    <message>
        <location filename="../platform/gui/PortalHotKeyCenter.cpp" line="100"/>
        <source>Your desktop did not accept %1. Assign a key to Scrivlet&apos;s “Show or hide the note” in your desktop&apos;s shortcut settings (KDE: System Settings → Shortcuts).</source>
        <translation>Ihre Arbeitsumgebung hat %1 nicht angenommen. Weisen Sie Scrivlets „Show or hide the note“ in den Kurzbefehl-Einstellungen Ihrer Arbeitsumgebung eine Taste zu (KDE: Systemeinstellungen → Kurzbefehle).</translation>
    </message>
    <message>
        <location filename="../platform/gui/PortalHotKeyCenter.cpp" line="107"/>
        <source>Your desktop shows and hides the note with %1 (not %2): change it in your desktop&apos;s shortcut settings, under Scrivlet&apos;s “Show or hide the note”.</source>
        <translation>Ihre Arbeitsumgebung zeigt und verbirgt die Notiz mit %1 (nicht %2): Ändern Sie das in den Kurzbefehl-Einstellungen Ihrer Arbeitsumgebung unter Scrivlets „Show or hide the note“.</translation>
    </message>
    <message>
        <location filename="../platform/gui/PortalHotKeyCenter.cpp" line="113"/>
        <source>%1 goes through the desktop portal; your desktop&apos;s shortcut settings can change it.</source>
        <translation>%1 geht über das Desktop-Portal; die Kurzbefehl-Einstellungen Ihrer Arbeitsumgebung können es ändern.</translation>
    </message>
    <message>
        <location filename="../platform/gui/PortalHotKeyCenter.cpp" line="116"/>
        <source>The shortcut goes through the desktop portal; your desktop may ask you to confirm it, and its settings can change it.</source>
        <translation>Das Tastenkürzel geht über das Desktop-Portal; Ihre Arbeitsumgebung fragt eventuell nach einer Bestätigung, und ihre Einstellungen können es ändern.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../shell/ExportDialog.cpp" line="22"/>
        <source>Text files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <location filename="../shell/ExportDialog.cpp" line="22"/>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <location filename="../shell/ExportDialog.cpp" line="35"/>
        <source>Export failed</source>
        <translation>Export fehlgeschlagen</translation>
    </message>
    <message>
        <location filename="../shell/ExportDialog.cpp" line="36"/>
        <source>The note could not be exported to %1.</source>
        <translation>Die Notiz konnte nicht nach %1 exportiert werden.</translation>
    </message>
    <message>
        <source>Export All Notes to a Folder</source>
        <translation>Alle Notizen in einen Ordner exportieren</translation>
    </message>
    <message>
        <source>Export All Notes</source>
        <translation>Alle Notizen exportieren</translation>
    </message>
    <message>
        <source>%1 already exists in %2.
Do you want to replace it?</source>
        <translation>%1 ist in %2 bereits vorhanden.
Möchten Sie die Datei ersetzen?</translation>
    </message>
    <message>
        <source>%1 already exist in %2.
Do you want to replace them?</source>
        <translation>%1 sind in %2 bereits vorhanden.
Möchten Sie die Dateien ersetzen?</translation>
    </message>
    <message>
        <source>Not exported to %1: %2. The other notes were exported.</source>
        <translation>Nicht nach %1 exportiert: %2. Die übrigen Notizen wurden exportiert.</translation>
    </message>
    <message>
        <source>No note was exported to %1: %2.</source>
        <translation>Keine Notiz wurde nach %1 exportiert: %2.</translation>
    </message>
</context>
<context>
    <name>SettingsViewController</name>
    <message>
        <source>Waiting for the notes file: another program holds it. Your settings show here, and can be changed, as soon as it lets go.</source>
        <translation>Warte auf die Notizdatei: ein anderes Programm hält sie. Ihre Einstellungen erscheinen hier und lassen sich ändern, sobald es sie freigibt.</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="9"/>
        <source>Popup s&amp;ize:</source>
        <translation>&amp;Größe der Notiz:</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="12"/>
        <source>300 × 200</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="12"/>
        <source>400 × 300</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="12"/>
        <source>600 × 400</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="12"/>
        <source>Custom</source>
        <translation>Eigene</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="15"/>
        <source>Custom size:</source>
        <translation>Eigene Größe:</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="19"/>
        <source>Custom width</source>
        <translation>Eigene Breite</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="20"/>
        <source>×</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="21"/>
        <source>Custom height</source>
        <translation>Eigene Höhe</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="26"/>
        <source>&amp;Font:</source>
        <translation>&amp;Schrift:</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="29"/>
        <source>System Font</source>
        <translation>Systemschrift</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="29"/>
        <source>Times New Roman</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="29"/>
        <source>Courier New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="29"/>
        <source>Futura</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="29"/>
        <source>San Francisco Mono</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="32"/>
        <source>Font si&amp;ze:</source>
        <translation>Schrift&amp;größe:</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="35"/>
        <source>8 pt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="35"/>
        <source>9 pt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="35"/>
        <source>10 pt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="35"/>
        <source>11 pt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="35"/>
        <source>12 pt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="35"/>
        <source>13 pt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="35"/>
        <source>14 pt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="35"/>
        <source>15 pt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="35"/>
        <source>16 pt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="35"/>
        <source>17 pt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="35"/>
        <source>18 pt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="38"/>
        <source>&amp;Keep the note open when clicking elsewhere</source>
        <translation>Notiz beim Klick &amp;woandershin offen halten</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="41"/>
        <source>&amp;Hide the menu button</source>
        <translation>Menü&amp;knopf verbergen</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="44"/>
        <source>Fi&amp;ve notes instead of three</source>
        <translation>&amp;Fünf Notizen statt drei</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="47"/>
        <source>Start at &amp;login</source>
        <translation>Bei der &amp;Anmeldung starten</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="50"/>
        <source>&amp;Global shortcut:</source>
        <translation>Globales &amp;Tastenkürzel:</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="54"/>
        <source>Click, then press the keys of the new shortcut</source>
        <translation>Klicken, dann die Tasten des neuen Kürzels drücken</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="55"/>
        <source>&amp;Clear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <location filename="../settings/SettingsViewController.cpp" line="216"/>
        <location filename="../settings/SettingsViewController.cpp" line="260"/>
        <location filename="../settings/SettingsViewController.cpp" line="273"/>
        <location filename="../settings/SettingsViewController.cpp" line="306"/>
        <source>Record Shortcut</source>
        <translation>Kürzel aufnehmen</translation>
    </message>
    <message>
        <location filename="../settings/SettingsViewController.cpp" line="249"/>
        <source>Press a shortcut… (Esc to cancel)</source>
        <translation>Kürzel drücken … (Esc bricht ab)</translation>
    </message>
</context>
<context>
    <name>StatusMenu</name>
    <message>
        <source>Show Note</source>
        <translation>Notiz &amp;zeigen</translation>
    </message>
    <message>
        <source>Hide Note</source>
        <translation>Notiz &amp;verbergen</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>E&amp;instellungen…</translation>
    </message>
    <message>
        <source>Export Note…</source>
        <translation>Notiz e&amp;xportieren…</translation>
    </message>
    <message>
        <source>Quit Scrivlet</source>
        <translation>Scrivlet &amp;beenden</translation>
    </message>
    <message>
        <source>Export All Notes…</source>
        <translation>&amp;Alle Notizen exportieren…</translation>
    </message>
    <message>
        <source>Earlier Versions…</source>
        <translation>&amp;Frühere Fassungen…</translation>
    </message>
</context>
<context>
    <name>SettingsWindowController</name>
    <message>
        <location filename="../settings/SettingsWindowController.cpp" line="21"/>
        <source>Scrivlet Settings</source>
        <translation>Scrivlet-Einstellungen</translation>
    </message>
</context>
<context>
    <name>Store</name>
    <message>
        <source>another program holds %1 locked.</source>
        <translation>ein anderes Programm hält %1 gesperrt.</translation>
    </message>
    <message>
        <source>Waiting for the notes file %1: another program holds it locked. Scrivlet tries again every two seconds.</source>
        <translation>Warte auf die Notizdatei %1: ein anderes Programm hält sie gesperrt. Scrivlet versucht es alle zwei Sekunden erneut.</translation>
    </message>
    <message>
        <location filename="../store/SqliteFile.cpp" line="190"/>
        <source>%1 is a link, which Scrivlet does not follow</source>
        <translation>%1 ist ein Verweis, dem Scrivlet nicht folgt</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="82"/>
        <source>%1 is not open to you (another user&apos;s file, or no read permission).</source>
        <translation>%1 ist Ihnen nicht zugänglich (die Datei eines anderen Benutzers oder ohne Leserecht).</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="85"/>
        <source>%1 could not be opened.</source>
        <translation>%1 konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="88"/>
        <source>Scrivlet cannot write its store at %1. Notes and settings are kept in memory only until Scrivlet quits.</source>
        <translation>Scrivlet kann seinen Speicher unter %1 nicht schreiben. Notizen und Einstellungen werden nur im Arbeitsspeicher gehalten, bis Scrivlet beendet wird.</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="94"/>
        <source> Entries read from it: %1.</source>
        <translation> Daraus gelesene Einträge: %1.</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="120"/>
        <source>The store file %1 was damaged. It was moved to %2 and a fresh store was started with what could still be read (entries kept: %3).</source>
        <translation>Die Speicherdatei %1 war beschädigt. Sie wurde nach %2 verschoben, und ein neuer Speicher wurde mit dem begonnen, was sich noch lesen ließ (behaltene Einträge: %3).</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="303"/>
        <source>Scrivlet cannot save to %1: %2.</source>
        <translation>Scrivlet kann nicht nach %1 speichern: %2.</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="334"/>
        <source> It is kept in memory only until Scrivlet quits.</source>
        <translation> Er wird nur im Arbeitsspeicher gehalten, bis Scrivlet beendet wird.</translation>
    </message>
</context>
<context>
    <name>StoreKeeper</name>
    <message>
        <source>The notes file can be read again; your notes are shown.</source>
        <translation>Die Notizdatei ist wieder lesbar; Ihre Notizen werden angezeigt.</translation>
    </message>
    <message>
        <source>Scrivlet ended before storing what was typed last in note %1 - the editor shows that text, and stores it when it closes.</source>
        <translation>Scrivlet wurde beendet, bevor das zuletzt in Notiz %1 Getippte gespeichert war – der Editor zeigt diesen Text und speichert ihn beim Schließen.</translation>
    </message>
    <message>
        <source>Scrivlet ended before storing what was typed in note %1, over an earlier version of it. The note keeps its stored text and shows the typing below a marker line, to keep what you need.</source>
        <translation>Scrivlet wurde beendet, bevor das in Notiz %1 Getippte gespeichert war, und es wurde über eine frühere Fassung getippt. Die Notiz behält ihren gespeicherten Text und zeigt das Getippte unter einer Markierungszeile; behalten Sie, was Sie brauchen.</translation>
    </message>
</context>
<context>
    <name>GnomeShellExtensions</name>
    <message>
        <source>GNOME refused.</source>
        <translation>GNOME hat abgelehnt.</translation>
    </message>
</context>
<context>
    <name>NoTrayHint</name>
    <message>
        <source>This desktop shows no tray icons, so Scrivlet has no icon. Open the note from the application menu (Scrivlet), or give it a keyboard shortcut in Settings (Ctrl+,).</source>
        <translation>Diese Arbeitsfläche zeigt keine Symbole im Infobereich, daher hat Scrivlet kein Symbol. Öffnen Sie die Notiz über das Anwendungsmenü (Scrivlet) oder geben Sie ihr in den Einstellungen (Strg+,) ein Tastenkürzel.</translation>
    </message>
    <message>
        <source>GNOME shows the icon with its AppIndicator extension, which is installed but turned off.</source>
        <translation>GNOME zeigt das Symbol mit seiner Erweiterung AppIndicator, die installiert, aber ausgeschaltet ist.</translation>
    </message>
    <message>
        <source>GNOME shows the icon with the AppIndicator extension: install gnome-shell-extension-appindicator, then log out and in.</source>
        <translation>GNOME zeigt das Symbol mit der Erweiterung AppIndicator: Installieren Sie gnome-shell-extension-appindicator, melden Sie sich dann ab und wieder an.</translation>
    </message>
    <message>
        <source>&amp;Turn On the Extension</source>
        <translation>Erweiterung &amp;einschalten</translation>
    </message>
    <message>
        <source>&amp;Dismiss</source>
        <translation>&amp;Ausblenden</translation>
    </message>
    <message>
        <source>No tray icons on this desktop</source>
        <translation>Keine Symbole im Infobereich dieser Arbeitsfläche</translation>
    </message>
    <message>
        <source>Turning the extension on did not work: %1</source>
        <translation>Die Erweiterung ließ sich nicht einschalten: %1</translation>
    </message>
</context>
<context>
    <name>TrayFallback</name>
    <message>
        <source>Scrivlet is running, but this desktop shows no tray icons. Open the note from the application menu (Scrivlet).</source>
        <translation>Scrivlet läuft, aber diese Arbeitsfläche zeigt keine Symbole im Infobereich. Öffnen Sie die Notiz über das Anwendungsmenü (Scrivlet).</translation>
    </message>
</context>
</TS>
