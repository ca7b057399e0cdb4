<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AppDelegate</name>
    <message>
        <location filename="../shell/AppDelegate.cpp" line="92"/>
        <source>What you type stays in the editor until it can be saved.</source>
        <translation>Was Sie tippen, bleibt im Editor, bis es gespeichert werden kann.</translation>
    </message>
    <message>
        <location filename="../shell/AppDelegate.cpp" line="302"/>
        <source>Another program holds %1, so it does nothing here: record another combination.</source>
        <translation>Ein anderes Programm belegt %1, daher bewirkt es hier nichts: Nehmen Sie eine andere Tastenkombination auf.</translation>
    </message>
</context>
<context>
    <name>DesktopBinding</name>
    <message>
        <location filename="../platform/gui/DesktopBinding.cpp" line="71"/>
        <location filename="../platform/gui/DesktopBinding.cpp" line="99"/>
        <source>GNOME&apos;s keyboard shortcuts could not be changed.</source>
        <translation>Die Tastenkombinationen von GNOME konnten nicht geändert werden.</translation>
    </message>
    <message>
        <location filename="../platform/gui/DesktopBinding.cpp" line="82"/>
        <source>Scrivlet&apos;s entry could not be taken out of GNOME&apos;s keyboard shortcuts.</source>
        <translation>Scrivlets Eintrag konnte nicht aus den Tastenkombinationen von GNOME entfernt werden.</translation>
    </message>
    <message>
        <location filename="../platform/gui/DesktopBinding.cpp" line="111"/>
        <source>Settings → Keyboard → Custom Shortcuts</source>
        <translation>Einstellungen → Tastatur → Eigene Tastenkombinationen</translation>
    </message>
    <message>
        <location filename="../platform/gui/DesktopBinding.cpp" line="115"/>
        <source>%1 shows and hides the note through GNOME&apos;s keyboard shortcuts (%2: “Scrivlet: Show or hide the note”).</source>
        <translation>%1 zeigt und verbirgt die Notiz über die Tastenkombinationen von GNOME (%2: „Scrivlet: Show or hide the note“).</translation>
    </message>
    <message>
        <location filename="../platform/gui/DesktopBinding.cpp" line="119"/>
        <source>GNOME runs Scrivlet&apos;s “Show or hide the note” on %1 (%2).</source>
        <translation>GNOME führt bei %1 Scrivlets „Show or hide the note“ aus (%2).</translation>
    </message>
    <message>
        <location filename="../platform/gui/DesktopBinding.cpp" line="121"/>
        <source>GNOME gives programs no global shortcuts: record one, and Scrivlet adds it to GNOME&apos;s keyboard shortcuts for you.</source>
        <translation>GNOME bietet Programmen keine globalen Tastenkürzel: Nehmen Sie eines auf, und Scrivlet trägt es für Sie in die Tastenkombinationen von GNOME ein.</translation>
    </message>
    <message>
        <location filename="../platform/gui/DesktopBinding.cpp" line="124"/>
        <source>GNOME cannot bind %1: record another combination.</source>
        <translation>GNOME kann %1 nicht zuweisen: Nehmen Sie eine andere Tastenkombination auf.</translation>
    </message>
    <message>
        <location filename="../platform/gui/DesktopBinding.cpp" line="128"/>
        <source>GNOME already uses %1 for “%2”: record another combination.</source>
        <translation>GNOME verwendet %1 bereits für „%2“: Nehmen Sie eine andere Tastenkombination auf.</translation>
    </message>
    <message>
        <location filename="../platform/gui/DesktopBinding.cpp" line="130"/>
        <source>GNOME gives programs no global shortcuts: add %1 to GNOME&apos;s keyboard shortcuts to show and hide the note with it.</source>
        <translation>GNOME bietet Programmen keine globalen Tastenkürzel: Fügen Sie %1 zu den Tastenkombinationen von GNOME hinzu, um die Notiz damit zu zeigen und zu verbergen.</translation>
    </message>
    <message>
        <location filename="../platform/gui/DesktopBinding.cpp" line="142"/>
        <source>sway gives programs no global shortcuts: add this line to your sway config (~/.config/sway/config), then reload sway (Super+Shift+C):</source>
        <translation>sway bietet Programmen keine globalen Tastenkürzel: Fügen Sie diese Zeile Ihrer sway-Konfiguration (~/.config/sway/config) hinzu und laden Sie sway dann neu (Super+Umschalt+C):</translation>
    </message>
    <message>
        <location filename="../platform/gui/DesktopBinding.cpp" line="144"/>
        <source>sway gives programs no global shortcuts: record one to get the line for your sway config.</source>
        <translation>sway bietet Programmen keine globalen Tastenkürzel: Nehmen Sie eines auf, um die Zeile für Ihre sway-Konfiguration zu erhalten.</translation>
    </message>
    <message>
        <location filename="../platform/gui/DesktopBinding.cpp" line="148"/>
        <source>This desktop gives programs no global shortcuts: bind this command to %1 in its keyboard settings:</source>
        <translation>Diese Arbeitsumgebung bietet Programmen keine globalen Tastenkürzel: Legen Sie diesen Befehl in den Tastatureinstellungen der Arbeitsumgebung auf %1:</translation>
    </message>
    <message>
        <location filename="../platform/gui/DesktopBinding.cpp" line="151"/>
        <source>This desktop gives programs no global shortcuts: bind this command to a key in its keyboard settings:</source>
        <translation>Diese Arbeitsumgebung bietet Programmen keine globalen Tastenkürzel: Legen Sie diesen Befehl in den Tastatureinstellungen der Arbeitsumgebung auf eine Taste:</translation>
    </message>
</context>
<context>
    <name>EarlierVersionsDialog</name>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="56"/>
        <source>&amp;Restore</source>
        <translation>Wieder&amp;herstellen</translation>
    </message>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="74"/>
        <source>Makes this version the note&apos;s text again; the text it replaces becomes a version, so a restore can be undone.</source>
        <translation>Macht diese Fassung wieder zum Text der Notiz; der Text, den sie ersetzt, wird selbst eine Fassung, so lässt sich das Wiederherstellen rückgängig machen.</translation>
    </message>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="59"/>
        <source>Earlier Versions</source>
        <translation>Frühere Fassungen</translation>
    </message>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="116"/>
        <source>Note %1</source>
        <translation>Notiz %1</translation>
    </message>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="78"/>
        <source>Versions of</source>
        <translation>Fassungen von</translation>
    </message>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="45"/>
        <source>(empty first line)</source>
        <translation>(leere erste Zeile)</translation>
    </message>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="69"/>
        <source>Earlier versions</source>
        <translation>Frühere Fassungen</translation>
    </message>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="70"/>
        <source>Text of the selected version</source>
        <translation>Text der gewählten Fassung</translation>
    </message>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="129"/>
        <source>Replaced %1 (%2)</source>
        <translation>Ersetzt am %1 (%2)</translation>
    </message>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="134"/>
        <source>No earlier versions of this note yet: one is kept each time the note is changed and closed.</source>
        <translation>Noch keine früheren Fassungen dieser Notiz: Jedes Mal, wenn die Notiz geändert und geschlossen wird, wird eine aufbewahrt.</translation>
    </message>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="152"/>
        <source>(This version is gone.)</source>
        <translation>(Diese Fassung gibt es nicht mehr.)</translation>
    </message>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="190"/>
        <source>This version could not be restored: the store did not take it. The note is as it was.</source>
        <translation>Diese Fassung konnte nicht wiederhergestellt werden: Der Speicher hat sie nicht angenommen. Die Notiz ist unverändert.</translation>
    </message>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="185"/>
        <source>Another program holds the notes file: this version is restored as soon as it lets go.</source>
        <translation>Ein anderes Programm hält die Notizdatei: Diese Fassung wird wiederhergestellt, sobald es sie freigibt.</translation>
    </message>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="176"/>
        <source>This version is gone: the notes file was changed since it was listed. The note is as it was.</source>
        <translation>Diese Fassung gibt es nicht mehr: Die Notizdatei wurde geändert, seit sie aufgeführt wurde. Die Notiz ist unverändert.</translation>
    </message>
    <message>
        <location filename="../shell/EarlierVersionsDialog.cpp" line="208"/>
        <source>Restored the version of %1. The text it replaced is the newest version now, should you want it back.</source>
        <translation>Die Fassung vom %1 ist wiederhergestellt. Der Text, den sie ersetzt hat, ist jetzt die neueste Fassung, falls Sie ihn zurückhaben möchten.</translation>
    </message>
</context>
<context>
    <name>GnomeShellExtensions</name>
    <message>
        <location filename="../platform/base/GnomeShellExtensions.cpp" line="90"/>
        <source>GNOME refused.</source>
        <translation>GNOME hat abgelehnt.</translation>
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
        <location filename="../editor/MainViewController.cpp" line="274"/>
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
        <translation>Notiz 1</translation>
    </message>
    <message>
        <location filename="../resources/MainViewController.ui" line="42"/>
        <location filename="../resources/MainViewController.ui" line="45"/>
        <location filename="../resources/MainViewController.ui" line="48"/>
        <source>Note</source>
        <translation>Notiz</translation>
    </message>
    <message>
        <location filename="../resources/MainViewController.ui" line="51"/>
        <source>Note 5</source>
        <translation>Notiz 5</translation>
    </message>
    <message>
        <location filename="../resources/MainViewController.ui" line="55"/>
        <location filename="../editor/MainViewController.cpp" line="50"/>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="47"/>
        <source>Pin the note open</source>
        <translation>Notiz offen anheften</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="48"/>
        <source>Keeps the note open when you click elsewhere</source>
        <translation>Hält die Notiz offen, wenn Sie woanders hinklicken</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="52"/>
        <source>Settings, export, windowed mode and quitting Scrivlet</source>
        <translation>Einstellungen, Export, Fenstermodus und Beenden von Scrivlet</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="278"/>
        <source>Your notes cannot be read: %1 What you type here is a scratch text, kept apart from your notes, never over them.</source>
        <translation>Ihre Notizen können nicht gelesen werden: %1 Was Sie hier tippen, ist ein Entwurf, der getrennt von Ihren Notizen aufbewahrt wird und sie nie überschreibt.</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="283"/>
        <source>Kept in memory only: Scrivlet cannot write its store.</source>
        <translation>Nur im Speicher: Scrivlet kann seinen Speicher nicht schreiben.</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="286"/>
        <source>Not saved: Scrivlet cannot write its store. Your text stays here.</source>
        <translation>Nicht gespeichert: Scrivlet kann seinen Speicher nicht schreiben. Ihr Text bleibt hier.</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="55"/>
        <location filename="../editor/MainViewController.cpp" line="56"/>
        <location filename="../editor/MainViewController.cpp" line="340"/>
        <location filename="../editor/MainViewController.cpp" line="417"/>
        <source>Note %1</source>
        <translation>Notiz %1</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="289"/>
        <source>This note holds bytes that are not text (shown as �). Closed without an edit it stays as it is; an edit stores it as the text you see.</source>
        <translation>Diese Notiz enthält Bytes, die kein Text sind (angezeigt als �). Ohne Änderung geschlossen, bleibt sie, wie sie ist; eine Änderung speichert sie als den Text, den Sie sehen.</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="418"/>
        <source>The note shown</source>
        <translation>Die angezeigte Notiz</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="419"/>
        <source>Shows note %1</source>
        <translation>Zeigt Notiz %1</translation>
    </message>
    <message>
        <location filename="../editor/MainViewController.cpp" line="233"/>
        <source>The note takes no text now: another program holds the notes file.</source>
        <translation>Die Notiz nimmt gerade keinen Text an: Ein anderes Programm hält die Notizdatei.</translation>
    </message>
</context>
<context>
    <name>NoTrayHint</name>
    <message>
        <location filename="../shell/NoTrayHint.cpp" line="13"/>
        <source>This desktop shows no tray icons, so Scrivlet has no icon. Open the note from the application menu (Scrivlet), or give it a keyboard shortcut in Settings (Ctrl+,).</source>
        <translation>Diese Arbeitsfläche zeigt keine Symbole im Infobereich, daher hat Scrivlet kein Symbol. Öffnen Sie die Notiz über das Anwendungsmenü (Scrivlet) oder geben Sie ihr in den Einstellungen (Strg+,) ein Tastenkürzel.</translation>
    </message>
    <message>
        <location filename="../shell/NoTrayHint.cpp" line="20"/>
        <source>GNOME shows the icon with its AppIndicator extension, which is installed but turned off.</source>
        <translation>GNOME zeigt das Symbol mit seiner Erweiterung AppIndicator, die installiert, aber ausgeschaltet ist.</translation>
    </message>
    <message>
        <location filename="../shell/NoTrayHint.cpp" line="23"/>
        <source>GNOME shows the icon with the AppIndicator extension: install gnome-shell-extension-appindicator, then log out and in.</source>
        <translation>GNOME zeigt das Symbol mit der Erweiterung AppIndicator: Installieren Sie gnome-shell-extension-appindicator, melden Sie sich dann ab und wieder an.</translation>
    </message>
    <message>
        <location filename="../shell/NoTrayHint.cpp" line="31"/>
        <source>&amp;Turn On the Extension</source>
        <translation>Erweiterung &amp;einschalten</translation>
    </message>
    <message>
        <location filename="../shell/NoTrayHint.cpp" line="32"/>
        <source>&amp;Dismiss</source>
        <translation>&amp;Ausblenden</translation>
    </message>
    <message>
        <location filename="../shell/NoTrayHint.cpp" line="62"/>
        <source>No tray icons on this desktop</source>
        <translation>Keine Symbole im Infobereich dieser Arbeitsfläche</translation>
    </message>
    <message>
        <location filename="../shell/NoTrayHint.cpp" line="77"/>
        <source>Turning the extension on did not work: %1</source>
        <translation>Die Erweiterung ließ sich nicht einschalten: %1</translation>
    </message>
</context>
<context>
    <name>NoteAppend</name>
    <message>
        <location filename="../store/NoteAppend.cpp" line="78"/>
        <source>The notes cannot be read yet: %1</source>
        <translation>Die Notizen können noch nicht gelesen werden: %1</translation>
    </message>
    <message>
        <location filename="../store/NoteAppend.cpp" line="80"/>
        <source>The notes cannot be read: %1</source>
        <translation>Die Notizen können nicht gelesen werden: %1</translation>
    </message>
    <message>
        <location filename="../store/NoteAppend.cpp" line="85"/>
        <source>Scrivlet cannot write its store at %1.</source>
        <translation>Scrivlet kann seine Notizdatei unter %1 nicht schreiben.</translation>
    </message>
    <message>
        <location filename="../store/NoteAppend.cpp" line="82"/>
        <source>Scrivlet cannot write its store at %1: %2.</source>
        <translation>Scrivlet kann seine Notizdatei unter %1 nicht schreiben: %2.</translation>
    </message>
</context>
<context>
    <name>NoteCommandLine</name>
    <message>
        <location filename="../shell/NoteCommandLine.cpp" line="26"/>
        <source>Write note N (default: the current note) to standard output, as the note holds it now.</source>
        <translation>Schreibt Notiz N (Standard: die aktuelle Notiz) so, wie sie jetzt ist, in die Standardausgabe.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommandLine.cpp" line="29"/>
        <source>Add TEXT, or else standard input (up to 16 MB), at the end of note N (default: the current note), on a line of its own.</source>
        <translation>Fügt TEXT, sonst die Standardeingabe (bis 16 MB), in einer eigenen Zeile am Ende von Notiz N an (Standard: die aktuelle Notiz).</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommandLine.cpp" line="32"/>
        <source>Show note N (default: the current note), starting Scrivlet if needed.</source>
        <translation>Zeigt Notiz N (Standard: die aktuelle Notiz) und startet Scrivlet, falls nötig.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommandLine.cpp" line="36"/>
        <source>

Exit status of --print, --append and --show: 0 done; 1 nothing done (the
store cannot be read or written, a text over 16 MB or not UTF-8, Scrivlet
running but not answering); 2 no such note.</source>
        <translation>

Exit-Status von --print, --append und --show: 0 erledigt; 1 nichts erledigt
(der Speicher lässt sich nicht lesen oder schreiben, ein Text über 16 MB oder
nicht UTF-8, Scrivlet läuft, antwortet aber nicht); 2 keine solche Notiz.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommandLine.cpp" line="43"/>
        <source>With --print, --append or --show: the note, 1 to 3 (1 to 5 in five-note mode).</source>
        <translation>Mit --print, --append oder --show: die Notiz, 1 bis 3 (1 bis 5 bei fünf Notizen).</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommandLine.cpp" line="47"/>
        <source>With --append: the text to add (after N, if given).</source>
        <translation>Mit --append: der anzufügende Text (nach N, falls angegeben).</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommandLine.cpp" line="53"/>
        <source>There is no note %1: the notes are 1 to %2.</source>
        <translation>Es gibt keine Notiz %1, nur die Notizen 1 bis %2.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommandLine.cpp" line="67"/>
        <source>&quot;%1&quot; is not a note number: give 1 to 3 (1 to 5 in five-note mode).</source>
        <translation>„%1“ ist keine Notiznummer: Geben Sie 1 bis 3 an (1 bis 5 bei fünf Notizen).</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommandLine.cpp" line="73"/>
        <source>There is no note %1: the notes are 1 to 3 (1 to 5 in five-note mode).</source>
        <translation>Es gibt keine Notiz %1, nur die Notizen 1 bis 3 (1 bis 5 bei fünf Notizen).</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommandLine.cpp" line="104"/>
        <source>Give one of --print, --append, --show and --toggle.</source>
        <translation>Geben Sie nur eines von --print, --append, --show und --toggle an.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommandLine.cpp" line="115"/>
        <source>The text is not UTF-8; nothing was added.</source>
        <translation>Der Text ist kein UTF-8; es wurde nichts angefügt.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommandLine.cpp" line="119"/>
        <source>Unexpected argument &quot;%1&quot;.</source>
        <translation>Unerwartetes Argument „%1“.</translation>
    </message>
</context>
<context>
    <name>NoteCommands</name>
    <message>
        <location filename="../shell/NoteCommands.cpp" line="116"/>
        <source>Standard input could not be read; nothing was added.</source>
        <translation>Die Standardeingabe konnte nicht gelesen werden; es wurde nichts angefügt.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommands.cpp" line="122"/>
        <source>The text is larger than 16 MB (%1 bytes); nothing was added.</source>
        <translation>Der Text ist größer als 16 MB (%1 Bytes); es wurde nichts angefügt.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommands.cpp" line="127"/>
        <source>The text is not UTF-8; nothing was added.</source>
        <translation>Der Text ist kein UTF-8; es wurde nichts angefügt.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommands.cpp" line="184"/>
        <source>Scrivlet is running already but does not answer.</source>
        <translation>Scrivlet läuft bereits, antwortet aber nicht.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommands.cpp" line="187"/>
        <source>The session bus name %1 is held by a program that is not Scrivlet.</source>
        <translation>Den Namen %1 auf dem Sitzungsbus hält ein Programm, das nicht Scrivlet ist.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommands.cpp" line="194"/>
        <source>The Scrivlet that is running is an earlier version, which does not take this command: quit it (Quit Scrivlet in its icon&apos;s menu) and start Scrivlet again.</source>
        <translation>Das laufende Scrivlet ist eine frühere Version, die diesen Befehl nicht kennt: Beenden Sie es („Scrivlet beenden“ im Menü seines Symbols) und starten Sie Scrivlet erneut.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommands.cpp" line="207"/>
        <location filename="../shell/NoteCommands.cpp" line="253"/>
        <source>The note could not be written to standard output.</source>
        <translation>Die Notiz konnte nicht in die Standardausgabe geschrieben werden.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommands.cpp" line="233"/>
        <source>The notes file %1 is empty; the note is read from Scrivlet&apos;s copy %2, which Scrivlet puts in its place when it starts.</source>
        <translation>Die Notizdatei %1 ist leer; die Notiz wird aus Scrivlets Kopie %2 gelesen, die Scrivlet beim Start an ihre Stelle setzt.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommands.cpp" line="242"/>
        <source>The notes cannot be read: %1</source>
        <translation>Die Notizen können nicht gelesen werden: %1</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommands.cpp" line="269"/>
        <source>The store %1 is held by another Scrivlet that no session bus reaches, or by another append still writing; nothing was added.</source>
        <translation>Den Speicher %1 hält ein anderes Scrivlet, das über keinen Sitzungsbus erreichbar ist, oder ein anderer Anfügevorgang, der noch schreibt; es wurde nichts angefügt.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommands.cpp" line="283"/>
        <source>Nothing was added: the notes file %1 is to be restored from Scrivlet&apos;s copy of it first, and that failed.</source>
        <translation>Nichts wurde hinzugefügt: Die Notizdatei %1 muss zuerst aus Scrivlets Kopie wiederhergestellt werden, und das ist fehlgeschlagen.</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommands.cpp" line="306"/>
        <source>Nothing was added to note %1: %2</source>
        <translation>An Notiz %1 wurde nichts angefügt: %2</translation>
    </message>
    <message>
        <location filename="../shell/NoteCommands.cpp" line="311"/>
        <source>Nothing was added to note %1: Scrivlet cannot write its store at %2.</source>
        <translation>Zu Notiz %1 wurde nichts hinzugefügt: Scrivlet kann seine Notizdatei unter %2 nicht schreiben.</translation>
    </message>
</context>
<context>
    <name>NoteRequestHandler</name>
    <message>
        <location filename="../shell/NoteRequestHandler.cpp" line="46"/>
        <source>The notes cannot be read: %1</source>
        <translation>Die Notizen können nicht gelesen werden: %1</translation>
    </message>
</context>
<context>
    <name>Popover</name>
    <message>
        <location filename="../platform/gui/Popover.cpp" line="34"/>
        <source>Scrivlet Note</source>
        <translation>Scrivlet-Notiz</translation>
    </message>
</context>
<context>
    <name>PortalHotKeyCenter</name>
    <message>
        <location filename="../platform/gui/PortalHotKeyCenter.cpp" line="98"/>
        <source>This desktop offers no global shortcuts to programs: bind “scrivlet --toggle” in your desktop&apos;s keyboard settings instead.</source>
        <translation>Diese Arbeitsumgebung bietet Programmen keine globalen Tastenkürzel: Legen Sie stattdessen „scrivlet --toggle“ in den Tastatureinstellungen Ihrer Arbeitsumgebung auf eine Taste.</translation>
    </message>
    <message>
        <location filename="../platform/gui/PortalHotKeyCenter.cpp" line="103"/>
        <source>Your desktop did not accept %1. Assign a key to Scrivlet&apos;s “Show or hide the note” in your desktop&apos;s shortcut settings (KDE: System Settings → Shortcuts).</source>
        <translation>Ihre Arbeitsumgebung hat %1 nicht angenommen. Weisen Sie Scrivlets „Show or hide the note“ in den Kurzbefehl-Einstellungen Ihrer Arbeitsumgebung eine Taste zu (KDE: Systemeinstellungen → Kurzbefehle).</translation>
    </message>
    <message>
        <location filename="../platform/gui/PortalHotKeyCenter.cpp" line="110"/>
        <source>Your desktop shows and hides the note with %1 (not %2): change it in your desktop&apos;s shortcut settings, under Scrivlet&apos;s “Show or hide the note”.</source>
        <translation>Ihre Arbeitsumgebung zeigt und verbirgt die Notiz mit %1 (nicht %2): Ändern Sie das in den Kurzbefehl-Einstellungen Ihrer Arbeitsumgebung unter Scrivlets „Show or hide the note“.</translation>
    </message>
    <message>
        <location filename="../platform/gui/PortalHotKeyCenter.cpp" line="116"/>
        <source>%1 goes through the desktop portal; your desktop&apos;s shortcut settings can change it.</source>
        <translation>%1 geht über das Desktop-Portal; die Kurzbefehl-Einstellungen Ihrer Arbeitsumgebung können es ändern.</translation>
    </message>
    <message>
        <location filename="../platform/gui/PortalHotKeyCenter.cpp" line="119"/>
        <source>The shortcut goes through the desktop portal; your desktop may ask you to confirm it, and its settings can change it.</source>
        <translation>Das Tastenkürzel geht über das Desktop-Portal; Ihre Arbeitsumgebung fragt eventuell nach einer Bestätigung, und ihre Einstellungen können es ändern.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../shell/ExportDialog.cpp" line="103"/>
        <source>Text files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <location filename="../shell/ExportDialog.cpp" line="103"/>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <location filename="../shell/ExportDialog.cpp" line="39"/>
        <location filename="../shell/ExportDialog.cpp" line="112"/>
        <source>Export failed</source>
        <translation>Export fehlgeschlagen</translation>
    </message>
    <message>
        <location filename="../shell/ExportDialog.cpp" line="113"/>
        <source>The note could not be exported to %1.</source>
        <translation>Die Notiz konnte nicht nach %1 exportiert werden.</translation>
    </message>
    <message>
        <location filename="../shell/ExportDialog.cpp" line="57"/>
        <source>Export All Notes to a Folder</source>
        <translation>Alle Notizen in einen Ordner exportieren</translation>
    </message>
    <message>
        <location filename="../shell/ExportDialog.cpp" line="76"/>
        <source>Export All Notes</source>
        <translation>Alle Notizen exportieren</translation>
    </message>
    <message>
        <location filename="../shell/ExportDialog.cpp" line="78"/>
        <source>%1 already exists in %2.
Do you want to replace it?</source>
        <translation>%1 ist in %2 bereits vorhanden.
Möchten Sie die Datei ersetzen?</translation>
    </message>
    <message>
        <location filename="../shell/ExportDialog.cpp" line="79"/>
        <source>%1 already exist in %2.
Do you want to replace them?</source>
        <translation>%1 sind in %2 bereits vorhanden.
Möchten Sie die Dateien ersetzen?</translation>
    </message>
    <message>
        <location filename="../shell/ExportDialog.cpp" line="36"/>
        <source>Not exported to %1: %2. The other notes were exported.</source>
        <translation>Nicht nach %1 exportiert: %2. Die übrigen Notizen wurden exportiert.</translation>
    </message>
    <message>
        <location filename="../shell/ExportDialog.cpp" line="37"/>
        <source>No note was exported to %1: %2.</source>
        <translation>Keine Notiz wurde nach %1 exportiert: %2.</translation>
    </message>
</context>
<context>
    <name>SettingsViewController</name>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="9"/>
        <source>Waiting for the notes file: another program holds it. Your settings show here, and can be changed, as soon as it lets go.</source>
        <translation>Warte auf die Notizdatei: ein anderes Programm hält sie. Ihre Einstellungen erscheinen hier und lassen sich ändern, sobald es sie freigibt.</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="12"/>
        <source>Popup s&amp;ize:</source>
        <translation>&amp;Größe der Notiz:</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="15"/>
        <source>Custom</source>
        <translation>Eigene</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="18"/>
        <source>Custom size:</source>
        <translation>Eigene Größe:</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="22"/>
        <source>Custom width</source>
        <translation>Eigene Breite</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="24"/>
        <source>Custom height</source>
        <translation>Eigene Höhe</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="29"/>
        <source>&amp;Font:</source>
        <translation>&amp;Schrift:</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="32"/>
        <source>System Font</source>
        <translation>Systemschrift</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="35"/>
        <source>Font si&amp;ze:</source>
        <translation>Schriftg&amp;röße:</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="41"/>
        <source>&amp;Keep the note open when clicking elsewhere</source>
        <translation>Notiz beim Klick &amp;woandershin offen halten</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="44"/>
        <source>&amp;Hide the menu button</source>
        <translation>Menü&amp;knopf verbergen</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="47"/>
        <source>Fi&amp;ve notes instead of three</source>
        <translation>&amp;Fünf Notizen statt drei</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="50"/>
        <source>Start at &amp;login</source>
        <translation>Bei der &amp;Anmeldung starten</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="53"/>
        <source>&amp;Global shortcut:</source>
        <translation>Globales &amp;Tastenkürzel:</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="57"/>
        <source>Click, then press the keys of the new shortcut</source>
        <translation>Klicken, dann die Tasten des neuen Kürzels drücken</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="58"/>
        <source>&amp;Clear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="66"/>
        <source>Line for your desktop&apos;s settings</source>
        <translation>Zeile für die Einstellungen Ihrer Arbeitsumgebung</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="67"/>
        <location filename="../settings/SettingsViewController.cpp" line="237"/>
        <source>C&amp;opy</source>
        <translation>K&amp;opieren</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="67"/>
        <source>Copy the line to paste into your desktop&apos;s settings</source>
        <translation>Die Zeile kopieren, um sie in die Einstellungen Ihrer Arbeitsumgebung einzufügen</translation>
    </message>
    <message>
        <location filename="../resources/SettingsViewController.ui" line="68"/>
        <source>&amp;Add to GNOME Shortcuts</source>
        <translation>Zu den GNOME-Tastenkombinationen &amp;hinzufügen</translation>
    </message>
    <message>
        <location filename="../settings/SettingsViewController.cpp" line="92"/>
        <source>Copied</source>
        <translation>Kopiert</translation>
    </message>
    <message>
        <location filename="../settings/SettingsViewController.cpp" line="190"/>
        <location filename="../settings/SettingsViewController.cpp" line="285"/>
        <location filename="../settings/SettingsViewController.cpp" line="297"/>
        <location filename="../settings/SettingsViewController.cpp" line="332"/>
        <source>Record Shortcut</source>
        <translation>Kürzel aufnehmen</translation>
    </message>
    <message>
        <location filename="../settings/SettingsViewController.cpp" line="274"/>
        <source>Press a shortcut… (Esc to cancel)</source>
        <translation>Kürzel drücken … (Esc bricht ab)</translation>
    </message>
</context>
<context>
    <name>SettingsWindowController</name>
    <message>
        <location filename="../settings/SettingsWindowController.cpp" line="22"/>
        <source>Scrivlet Settings</source>
        <translation>Scrivlet-Einstellungen</translation>
    </message>
</context>
<context>
    <name>StatusMenu</name>
    <message>
        <location filename="../shell/StatusMenu.cpp" line="15"/>
        <location filename="../shell/StatusMenu.cpp" line="50"/>
        <source>Show Note</source>
        <translation>Notiz &amp;zeigen</translation>
    </message>
    <message>
        <location filename="../shell/StatusMenu.cpp" line="50"/>
        <source>Hide Note</source>
        <translation>Notiz &amp;verbergen</translation>
    </message>
    <message>
        <location filename="../shell/StatusMenu.cpp" line="20"/>
        <source>Settings…</source>
        <translation>E&amp;instellungen…</translation>
    </message>
    <message>
        <location filename="../shell/StatusMenu.cpp" line="25"/>
        <source>Export Note…</source>
        <translation>Notiz e&amp;xportieren…</translation>
    </message>
    <message>
        <location filename="../shell/StatusMenu.cpp" line="40"/>
        <source>Quit Scrivlet</source>
        <translation>Scrivlet &amp;beenden</translation>
    </message>
    <message>
        <location filename="../shell/StatusMenu.cpp" line="29"/>
        <source>Export All Notes…</source>
        <translation>&amp;Alle Notizen exportieren…</translation>
    </message>
    <message>
        <location filename="../shell/StatusMenu.cpp" line="32"/>
        <source>Earlier Versions…</source>
        <translation>&amp;Frühere Fassungen…</translation>
    </message>
</context>
<context>
    <name>Store</name>
    <message>
        <location filename="../store/SqliteFile.cpp" line="374"/>
        <source>The filesystem of %1 refuses file locks (an NFS mount without its lock service, a FUSE filesystem without locks), which Scrivlet needs to write the notes safely: mount it with locks, or point XDG_CONFIG_HOME at a folder on a local disk</source>
        <translation>Das Dateisystem von %1 verweigert Dateisperren (eine NFS-Einbindung ohne ihren Sperrdienst, ein FUSE-Dateisystem ohne Sperren), die Scrivlet braucht, um die Notizen sicher zu schreiben: Binden Sie es mit Sperren ein, oder lassen Sie XDG_CONFIG_HOME auf einen Ordner auf einer lokalen Platte zeigen</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="200"/>
        <source>another program holds %1 locked.</source>
        <translation>ein anderes Programm hält %1 gesperrt.</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="203"/>
        <source>Waiting for the notes file %1: another program holds it locked. Scrivlet tries again every two seconds.</source>
        <translation>Warte auf die Notizdatei %1: ein anderes Programm hält sie gesperrt. Scrivlet versucht es alle zwei Sekunden erneut.</translation>
    </message>
    <message>
        <location filename="../store/SqliteFile.cpp" line="312"/>
        <source>%1 is a link, which Scrivlet does not follow; to keep the notes there, move what it points to into its place</source>
        <translation>%1 ist ein Verweis, dem Scrivlet nicht folgt; um die Notizen dort zu behalten, verschieben Sie das, worauf er zeigt, an seine Stelle</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="153"/>
        <source>%1 could not be read.</source>
        <translation>%1 konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="97"/>
        <source>The folder %1 is not open to you (another user&apos;s folder, or no permission).</source>
        <translation>Der Ordner %1 ist Ihnen nicht zugänglich (der Ordner eines anderen Benutzers oder ohne Zugriffsrecht).</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="102"/>
        <source>%1 is not open to you (another user&apos;s file, or no read permission).</source>
        <translation>%1 ist Ihnen nicht zugänglich (die Datei eines anderen Benutzers oder ohne Leserecht).</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="225"/>
        <source>%1 could not be opened.</source>
        <translation>%1 konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="228"/>
        <source>Scrivlet cannot write its store at %1. Notes and settings are kept in memory only until Scrivlet quits.</source>
        <translation>Scrivlet kann seinen Speicher unter %1 nicht schreiben. Notizen und Einstellungen werden nur im Arbeitsspeicher gehalten, bis Scrivlet beendet wird.</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="235"/>
        <source> Entries read from it: %1.</source>
        <translation> Daraus gelesene Einträge: %1.</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="256"/>
        <source>The log beside the notes file %1 was written for another file, so it was not applied; it was moved to %2.</source>
        <translation>Das Protokoll neben der Notizdatei %1 wurde für eine andere Datei geschrieben und daher nicht angewandt; es wurde nach %2 verschoben.</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="339"/>
        <source>The notes file was removed or damaged by another program; Scrivlet wrote your notes again.</source>
        <translation>Die Notizdatei wurde von einem anderen Programm entfernt oder beschädigt; Scrivlet hat Ihre Notizen neu geschrieben.</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="382"/>
        <source>Another copy of the notes file was put in place (by a sync or backup tool, say); Scrivlet now shows its notes. What you typed since it arrived is shown below the note, behind a marker line.</source>
        <translation>Eine andere Kopie der Notizdatei wurde an ihre Stelle gesetzt (etwa von einem Synchronisations- oder Sicherungsprogramm); Scrivlet zeigt jetzt deren Notizen. Was Sie seit ihrem Eintreffen getippt haben, steht unter der Notiz, hinter einer Markierungszeile.</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="447"/>
        <source>The store file %1 was damaged. It was moved to %2 and a fresh store was started with what could still be read (entries kept: %3).</source>
        <translation>Die Speicherdatei %1 war beschädigt. Sie wurde nach %2 verschoben, und ein neuer Speicher wurde mit dem begonnen, was sich noch lesen ließ (behaltene Einträge: %3).</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="453"/>
        <source> Entries under a key found more than once: %1, kept only in the moved file (the last of each key was kept).</source>
        <translation> Mehrfach vorhandene Einträge eines Schlüssels: %1, nur in der verschobenen Datei erhalten (behalten wurde jeweils der letzte).</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="833"/>
        <source>Scrivlet cannot save to %1: %2.</source>
        <translation>Scrivlet kann nicht nach %1 speichern: %2.</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="865"/>
        <source>The store file %1 was damaged, and Scrivlet could not put a fresh store in its place (is the disk full?); it is left as it was. Your notes are kept in memory only until Scrivlet quits.</source>
        <translation>Die Speicherdatei %1 war beschädigt, und Scrivlet konnte an ihrer Stelle keinen neuen Speicher anlegen (ist der Datenträger voll?); sie bleibt, wie sie war. Ihre Notizen werden nur im Arbeitsspeicher gehalten, bis Scrivlet beendet wird.</translation>
    </message>
    <message>
        <location filename="../store/UserDefaults.cpp" line="251"/>
        <location filename="../store/UserDefaults.cpp" line="344"/>
        <source> It is kept in memory only until Scrivlet quits.</source>
        <translation> Er wird nur im Arbeitsspeicher gehalten, bis Scrivlet beendet wird.</translation>
    </message>
    <message>
        <location filename="../store/DailyCopies.cpp" line="204"/>
        <source>The notes file %1 was %2. Scrivlet restored your notes from its copy of %3 (entries: %4); the file found was kept as %5.</source>
        <translation>Die Notizdatei %1 war %2. Scrivlet hat Ihre Notizen aus seiner Kopie vom %3 wiederhergestellt (Einträge: %4); die vorgefundene Datei wurde als %5 aufbewahrt.</translation>
    </message>
    <message>
        <location filename="../store/DailyCopies.cpp" line="185"/>
        <source>damaged</source>
        <translation>beschädigt</translation>
    </message>
    <message>
        <location filename="../store/DailyCopies.cpp" line="186"/>
        <source>empty</source>
        <translation>leer</translation>
    </message>
    <message>
        <location filename="../store/DailyCopies.cpp" line="198"/>
        <source>The notes file %1 was %2, and Scrivlet could not restore your notes from its copy of %3 (is the disk full?). The copy is kept as %4.</source>
        <translation>Die Notizdatei %1 war %2, und Scrivlet konnte Ihre Notizen nicht aus seiner Kopie vom %3 wiederherstellen (ist der Datenträger voll?). Die Kopie wird als %4 aufbewahrt.</translation>
    </message>
    <message>
        <location filename="../store/RecoveryStore.cpp" line="294"/>
        <source>Scrivlet cannot keep what you type in %1 (%2), so a crash before a note closes would lose it; the notes are still stored as they close.</source>
        <translation>Scrivlet kann das Getippte nicht in %1 aufbewahren (%2), daher würde ein Absturz vor dem Schließen einer Notiz es verlieren; die Notizen selbst werden weiterhin beim Schließen gespeichert.</translation>
    </message>
</context>
<context>
    <name>StoreKeeper</name>
    <message>
        <location filename="../shell/StoreKeeper.cpp" line="85"/>
        <source>The notes file can be read again; your notes are shown.</source>
        <translation>Die Notizdatei ist wieder lesbar; Ihre Notizen werden angezeigt.</translation>
    </message>
    <message>
        <location filename="../shell/StoreKeeper.cpp" line="61"/>
        <source>Scrivlet ended before storing what was typed last in note %1 - the editor shows that text, and stores it when it closes.</source>
        <translation>Scrivlet wurde beendet, bevor das zuletzt in Notiz %1 Getippte gespeichert war – der Editor zeigt diesen Text und speichert ihn beim Schließen.</translation>
    </message>
    <message>
        <location filename="../shell/StoreKeeper.cpp" line="66"/>
        <source>Scrivlet ended before storing what was typed in note %1, over an earlier version of it. The note keeps its stored text and shows the typing below a marker line, to keep what you need.</source>
        <translation>Scrivlet wurde beendet, bevor das in Notiz %1 Getippte gespeichert war, und es wurde über eine frühere Fassung getippt. Die Notiz behält ihren gespeicherten Text und zeigt das Getippte unter einer Markierungszeile; behalten Sie, was Sie brauchen.</translation>
    </message>
</context>
<context>
    <name>TrayFallback</name>
    <message>
        <location filename="../shell/TrayFallback.cpp" line="76"/>
        <source>Scrivlet is running, but this desktop shows no tray icons. Open the note from the application menu (Scrivlet).</source>
        <translation>Scrivlet läuft, aber diese Arbeitsfläche zeigt keine Symbole im Infobereich. Öffnen Sie die Notiz über das Anwendungsmenü (Scrivlet).</translation>
    </message>
</context>
</TS>
