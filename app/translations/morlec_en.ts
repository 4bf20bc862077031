<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The windows in English. The program's own texts are German; this file gives each its
     English form, by the German text. Compiled at build time. -->
<TS version="2.1" language="en_US" sourcelanguage="de_DE">
<context>
    <name>Morlec</name>
    <message>
        <source>Anbindung</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Projekt:</source>
        <translation>Project:</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Meldungszuordnung</source>
        <translation>Message selection</translation>
    </message>
    <message>
        <source>&amp;Alle Meldungen weiterleiten</source>
        <translation>Forward &amp;all messages</translation>
    </message>
    <message>
        <source>&amp;Vorauswahl festlegen...</source>
        <translation>&amp;Preselect messages...</translation>
    </message>
    <message>
        <source>Empfängetzuordnung</source>
        <translation>Recipient assignment</translation>
    </message>
    <message>
        <source>&amp;Standardempfänger:</source>
        <translation>&amp;Default recipient:</translation>
    </message>
    <message>
        <source>&amp;Empfängerzuordnung einrichten...</source>
        <translation>Assign &amp;recipients...</translation>
    </message>
    <message>
        <source>Weiterleitung</source>
        <translation>Forwarding</translation>
    </message>
    <message>
        <source>Weitergabe von &amp;Quittierungen:</source>
        <translation>Pass on ac&amp;knowledgements:</translation>
    </message>
    <message>
        <source>Weitergabe von &amp;Gehend Ereignissen:</source>
        <translation>Pass on &amp;going events:</translation>
    </message>
    <message>
        <source>Quittierung von &amp;Tavrix an WinCC zurückmelden</source>
        <translation>Report acknowledgements from &amp;Tavrix to WinCC</translation>
    </message>
    <message>
        <source>Meldungsp&amp;rioritäten verwenden</source>
        <translation>&amp;Use message priorities</translation>
    </message>
    <message>
        <source>Text voranstellen</source>
        <translation>Prefix texts</translation>
    </message>
    <message>
        <source>&amp;Kommend:</source>
        <translation>&amp;Coming:</translation>
    </message>
    <message>
        <source>Q&amp;uittiert:</source>
        <translation>Con&amp;firmed:</translation>
    </message>
    <message>
        <source>Ge&amp;hend:</source>
        <translation>Goi&amp;ng:</translation>
    </message>
    <message>
        <source>Optionen</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Beim Sch&amp;ließen des Fensters:</source>
        <translation>When the window is c&amp;losed:</translation>
    </message>
    <message>
        <source>&amp;Diagnose</source>
        <translation>D&amp;iagnostics</translation>
    </message>
    <message>
        <source>&amp;Meldungsliste aktualisieren...</source>
        <translation>Update &amp;message list...</translation>
    </message>
    <message>
        <source>Te&amp;xt aus Textblöcke(n):</source>
        <translation>Te&amp;xt from text block(s):</translation>
    </message>
    <message>
        <source>Diagnose&amp;fenster öffnen...</source>
        <translation>Open diagno&amp;stics window...</translation>
    </message>
    <message>
        <source>Mit &amp;WinCC auch Morlec beenden</source>
        <translation>End Morlec with &amp;WinCC</translation>
    </message>
    <message>
        <source>Mit Morlec auch Tavrix &amp;beenden</source>
        <translation>&amp;End Tavrix with Morlec</translation>
    </message>
    <message>
        <source>Em&amp;pfänger aus Textblock:</source>
        <translation>Recipient from text &amp;block:</translation>
    </message>
    <message>
        <source>nein</source>
        <translation>no</translation>
    </message>
    <message>
        <source>als Meldung</source>
        <translation>as message</translation>
    </message>
    <message>
        <source>als Quittung</source>
        <translation>as acknowledgement</translation>
    </message>
    <message>
        <source>als Abbruch</source>
        <translation>as abort</translation>
    </message>
    <message>
        <source>als Gehend Ereignis</source>
        <translation>as going event</translation>
    </message>
    <message>
        <source>Fenster verstecken</source>
        <translation>Hide window</translation>
    </message>
    <message>
        <source>Fenster minimieren</source>
        <translation>Minimise window</translation>
    </message>
    <message>
        <source>Programm beenden</source>
        <translation>End program</translation>
    </message>
    <message>
        <source>&lt;automatisch&gt;</source>
        <translation>&lt;automatic&gt;</translation>
    </message>
    <message>
        <source>&lt;keiner&gt;</source>
        <translation>&lt;none&gt;</translation>
    </message>
    <message>
        <source>Projektdatei wählen</source>
        <translation>Choose project file</translation>
    </message>
    <message>
        <source>Statuslampe</source>
        <translation>Status lamp</translation>
    </message>
    <message>
        <source>Morlec &amp;anzeigen</source>
        <translation>&amp;Show Morlec</translation>
    </message>
    <message>
        <source>Projektdatei öffnen</source>
        <translation>Open project file</translation>
    </message>
    <message>
        <source>Der Pfad
%1
enthält Zeichen, die Morlec nicht speichern kann. Bitte wählen Sie eine Projektdatei, deren Pfad nur westeuropäische Zeichen enthält.</source>
        <translation>The path
%1
holds characters that Morlec cannot store. Please choose a project file whose path holds only Western European characters.</translation>
    </message>
    <message>
        <source>Morlec läuft im Hintergrund weiter und leitet die Meldungen weiter. Ein Klick auf dieses Symbol zeigt das Fenster wieder.</source>
        <translation>Morlec goes on in the background and forwards the messages. A click on this icon shows the window again.</translation>
    </message>
    <message>
        <source>&amp;Info über Morlec...</source>
        <translation>&amp;About Morlec...</translation>
    </message>
    <message>
        <source>&amp;Morlec beenden</source>
        <translation>E&amp;xit Morlec</translation>
    </message>
    <message>
        <source>&amp;Beim Anmelden starten</source>
        <translation>Start at &amp;login</translation>
    </message>
    <message>
        <source>Der Start beim Anmelden lässt sich nicht einrichten:
%1</source>
        <translation>Start at login cannot be set up:
%1</translation>
    </message>
    <message>
        <source>Keine Verbindung zu WinnCC.</source>
        <translation>No connection to WinCC.</translation>
    </message>
    <message>
        <source>Die Liste der Alarme konnte nicht von WinCC ausgelesen werden.</source>
        <translation>The list of alarms could not be read from WinCC.</translation>
    </message>
    <message>
        <source>Es konnten keine Alarme von WinCC ausgelesen werden.</source>
        <translation>No alarms could be read from WinCC.</translation>
    </message>
    <message>
        <source>Nummer</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Klasse</source>
        <translation>Class</translation>
    </message>
    <message>
        <source>WinCC-Text</source>
        <translation>WinCC text</translation>
    </message>
    <message>
        <source>Alternativ-Text</source>
        <translation>Alternative text</translation>
    </message>
    <message>
        <source>Empfänger</source>
        <translation>Recipient</translation>
    </message>
    <message>
        <source>WinCC-Projektdateien (*.MCP)|*.MCP|Alle Dateien (*.*)|*.*||</source>
        <translation>WinCC project files (*.MCP)|*.MCP|All files (*.*)|*.*||</translation>
    </message>
    <message>
        <source>Verbindungsaufbau fehlgeschlagen.</source>
        <translation>Connection failed.</translation>
    </message>
    <message>
        <source>Undefiniert</source>
        <translation>Undefined</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Einzelplatz</source>
        <translation>Single station</translation>
    </message>
    <message>
        <source> %ld von %ld Meldungen</source>
        <translation> %ld of %ld messages</translation>
    </message>
    <message>
        <source>, %1 ausgewählt</source>
        <translation>, %1 selected</translation>
    </message>
    <message>
        <source>Keine Verbindung zu Tavrix</source>
        <translation>No connection to Tavrix</translation>
    </message>
    <message>
        <source>Mit WinCC verbunden, Station aktiv: Meldungen werden weitergeleitet</source>
        <translation>Connected to WinCC, station active: messages are forwarded</translation>
    </message>
    <message>
        <source>Mit WinCC verbunden, Station nicht aktiv: keine Weiterleitung</source>
        <translation>Connected to WinCC, station not active: nothing is forwarded</translation>
    </message>
    <message>
        <source>Keine Verbindung zu WinCC</source>
        <translation>No connection to WinCC</translation>
    </message>
    <message>
        <source>Text bearbeiten: F2, Eingabe, Doppelklick; Empfänger wählen: Alt+Unten, Klick auf &quot;v&quot;</source>
        <translation>Edit text: F2, Enter, double click; choose recipient: Alt+Down, click on &quot;v&quot;</translation>
    </message>
    <message>
        <source>Keine Meldung ist zur Weiterleitung ausgewählt. Die Meldungen wählen Sie mit &quot;Vorauswahl festlegen...&quot;.</source>
        <translation>No message is selected for forwarding. Choose the messages with &quot;Preselect messages...&quot;.</translation>
    </message>
    <message>
        <source>Vorauswahl der Meldungen</source>
        <translation>Message preselection</translation>
    </message>
    <message>
        <source>&amp;Anwenden</source>
        <translation>&amp;Apply</translation>
    </message>
    <message>
        <source>&amp;Klasse:</source>
        <translation>C&amp;lass:</translation>
    </message>
    <message>
        <source>Nur ausge&amp;wählte Meldungen</source>
        <translation>Only &amp;selected messages</translation>
    </message>
    <message>
        <source>&amp;Nummer:</source>
        <translation>&amp;Number:</translation>
    </message>
    <message>
        <source>Platzhalter: * steht für beliebig viele Zeichen, ? für genau eines. Ohne Platzhalter muss der ganze Text passen: &quot;Pumpe&quot; findet nur den Text Pumpe, &quot;*Pumpe*&quot; jeden Text, der Pumpe enthält.</source>
        <translation>Wildcards: * stands for any number of characters, ? for exactly one. Without a wildcard the whole text must match: &quot;Pump&quot; finds only the text Pump, &quot;*Pump*&quot; every text that contains Pump.</translation>
    </message>
    <message>
        <source>Platzhalter: * steht für beliebig viele Ziffern, ? für genau eine. Ohne Platzhalter muss die ganze Nummer passen: &quot;1*&quot; findet 1, 10 und 123.</source>
        <translation>Wildcards: * stands for any number of digits, ? for exactly one. Without a wildcard the whole number must match: &quot;1*&quot; finds 1, 10 and 123.</translation>
    </message>
    <message>
        <source>alle</source>
        <translation>all</translation>
    </message>
    <message>
        <source>keine</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Empfänger und Text zuordnen</source>
        <translation>Assign recipients and texts</translation>
    </message>
    <message>
        <source>Empfängerliste</source>
        <translation>Recipient list</translation>
    </message>
    <message>
        <source>Empfängerliste öffnen (Alt+Unten)</source>
        <translation>Open recipient list (Alt+Down)</translation>
    </message>
    <message>
        <source>Info über Morlec</source>
        <translation>About Morlec</translation>
    </message>
    <message>
        <source>Morlec leitet die Meldungen eines laufenden WinCC-Projekts an den Tavrix-Server weiter, der die Empfänger ruft, und meldet ihre Quittierungen an WinCC zurück.</source>
        <translation>Morlec forwards the messages of a running WinCC project to the Tavrix server, which calls the recipients, and reports their acknowledgements back to WinCC.</translation>
    </message>
    <message>
        <source>Programmdatei: %1</source>
        <translation>Program file: %1</translation>
    </message>
    <message>
        <source>Programmordner: %1</source>
        <translation>Program folder: %1</translation>
    </message>
    <message>
        <source>Morlec - Diagnose</source>
        <translation>Morlec - Diagnostics</translation>
    </message>
    <message>
        <source>&amp;Leeren</source>
        <translation>C&amp;lear</translation>
    </message>
    <message>
        <source>&amp;Schließen</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Noch keine Diagnosezeilen. Morlec schreibt sie, solange im Hauptfenster &quot;Diagnose&quot; eingeschaltet ist; Störungen schreibt es immer.</source>
        <translation>No diagnostic lines yet. Morlec writes them while &quot;Diagnostics&quot; is switched on in the main window; faults it always writes.</translation>
    </message>
    <message>
        <source>Dieses Fenster zeigt die Diagnosezeilen von Morlec, solange es offen ist.</source>
        <translation>This window shows the diagnostic lines of Morlec while it is open.</translation>
    </message>
    <message>
        <source>Ein laufender Vesk zeigt die Diagnosezeilen. Dieses Fenster übernimmt sie, sobald er endet.</source>
        <translation>A running Vesk shows the diagnostic lines. This window takes them over once it ends.</translation>
    </message>
    <message>
        <source>Die Diagnosezeilen können nicht empfangen werden: %1</source>
        <translation>The diagnostic lines cannot be received: %1</translation>
    </message>
    <message>
        <source>%1 Meldungen aus WinCC gelesen.</source>
        <translation>%1 messages read from WinCC.</translation>
    </message>
    <message>
        <source>Einstellung nicht gespeichert</source>
        <translation>Setting not stored</translation>
    </message>
    <message>
        <source>%1 Einstellungen nicht gespeichert</source>
        <translation>%1 settings not stored</translation>
    </message>
    <message>
        <source>Nicht gespeichert: %1</source>
        <translation>Not stored: %1</translation>
    </message>
    <message>
        <source>Tavrix nicht erreichbar - %1 Meldungen warten</source>
        <translation>Tavrix not reachable - %1 messages waiting</translation>
    </message>
    <message>
        <source>Tavrix nicht erreichbar - %1 Meldung wartet</source>
        <translation>Tavrix not reachable - %1 message waiting</translation>
    </message>
    <message>
        <source>%1 Meldungen warten auf Tavrix</source>
        <translation>%1 messages waiting for Tavrix</translation>
    </message>
    <message>
        <source>%1 Meldung wartet auf Tavrix</source>
        <translation>%1 message waiting for Tavrix</translation>
    </message>
    <message>
        <source>Projekt läuft schon in einem anderen Morlec - keine Weiterleitung</source>
        <translation>Project already runs in another Morlec - nothing is forwarded</translation>
    </message>
    <message>
        <source>Meldungsempfang gestaut - %1 Benachrichtigungen warten</source>
        <translation>Notifications backed up - %1 waiting</translation>
    </message>
    <message>
        <source>Rufspeicher gestört - Rufe nur im Arbeitsspeicher</source>
        <translation>Page store failed - pages kept in memory only</translation>
    </message>
    <message>
        <source>1 Meldung nicht weitergeleitet - siehe Rufprotokoll</source>
        <translation>1 message not forwarded - see the page log</translation>
    </message>
    <message>
        <source>%1 Meldungen nicht weitergeleitet - siehe Rufprotokoll</source>
        <translation>%1 messages not forwarded - see the page log</translation>
    </message>
    <message>
        <source>Kein Projekt gewählt - keine Weiterleitung</source>
        <translation>No project chosen - nothing is forwarded</translation>
    </message>
    <message>
        <source>Runtime-Pro&amp;jekt übernehmen</source>
        <translation>Take &amp;over runtime project</translation>
    </message>
    <message>
        <source>Das Projekt übernehmen, das die WinCC-Runtime gerade ausführt</source>
        <translation>Take over the project the WinCC runtime is running</translation>
    </message>
    <message>
        <source>Es läuft kein WinCC-Projekt, das übernommen werden könnte.</source>
        <translation>No WinCC project is running that could be taken over.</translation>
    </message>
    <message>
        <source>WinCC antwortet nicht. Das laufende Projekt ist nicht bekannt.</source>
        <translation>WinCC does not answer. The running project is not known.</translation>
    </message>
    <message>
        <source>Tavrix nicht erreichbar</source>
        <translation>Tavrix not reachable</translation>
    </message>
    <message>
        <source>Tavrix meldet keine Empfänger</source>
        <translation>Tavrix lists no recipients</translation>
    </message>
    <message>
        <source>Standby - keine Weiterleitung</source>
        <translation>Standby - nothing is forwarded</translation>
    </message>
    <message>
        <source>Fehler - keine Weiterleitung</source>
        <translation>Error - nothing is forwarded</translation>
    </message>
    <message>
        <source>Undefiniert - keine Weiterleitung</source>
        <translation>Undefined - nothing is forwarded</translation>
    </message>
    <message>
        <source>Station nicht aktiv - keine Weiterleitung</source>
        <translation>Station not active - nothing is forwarded</translation>
    </message>
    <message>
        <source>&amp;Testruf senden...</source>
        <translation>Send &amp;test page...</translation>
    </message>
    <message>
        <source>Testruf senden</source>
        <translation>Send test page</translation>
    </message>
    <message>
        <source>Text des Testrufs</source>
        <translation>Text of the test page</translation>
    </message>
    <message>
        <source>Ruf-ID des Testrufs</source>
        <translation>Call id of the test page</translation>
    </message>
    <message>
        <source>Hinweis</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>&amp;Empfänger:</source>
        <translation>&amp;Recipient:</translation>
    </message>
    <message>
        <source>&amp;Text:</source>
        <translation>&amp;Text:</translation>
    </message>
    <message>
        <source>Ruf-&amp;ID:</source>
        <translation>Call &amp;id:</translation>
    </message>
    <message>
        <source>&amp;Senden</source>
        <translation>&amp;Send</translation>
    </message>
    <message>
        <source>S&amp;chließen</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Tavrix ist nicht erreichbar: kein Testruf möglich.</source>
        <translation>Tavrix cannot be reached: no test page can be sent.</translation>
    </message>
    <message>
        <source>Tavrix nennt keine Empfänger: kein Testruf möglich.</source>
        <translation>Tavrix lists no recipients: no test page can be sent.</translation>
    </message>
    <message>
        <source>Diese Station ist Standby: Rufe sendet die Partnerstation, kein Testruf von hier.</source>
        <translation>This station is Standby: its partner station sends the pages, so no test page goes from here.</translation>
    </message>
    <message>
        <source>Diese Station ist nicht aktiv (Redundanzzustand %1): kein Testruf von hier.</source>
        <translation>This station is not active (redundancy state %1): no test page goes from here.</translation>
    </message>
    <message>
        <source>Empfänger wählen und Text prüfen, dann senden.</source>
        <translation>Choose a recipient and check the text, then send.</translation>
    </message>
    <message>
        <source>Der Text ist leer: kein Testruf.</source>
        <translation>The text is empty: no test page.</translation>
    </message>
    <message>
        <source>Die Warteschlange der Rufe ist voll: Testruf nicht gesendet.</source>
        <translation>The queue of pages is full: the test page was not sent.</translation>
    </message>
    <message>
        <source>Testruf eingereiht. Seine Quittung steht im Rufprotokoll.</source>
        <translation>Test page queued. Its acknowledgement shows in the page log.</translation>
    </message>
    <message>
        <source>&amp;Rufprotokoll...</source>
        <translation>&amp;Page log...</translation>
    </message>
    <message>
        <source>Rufprotokoll öffnen</source>
        <translation>Open the page log</translation>
    </message>
    <message>
        <source>Rufprotokoll</source>
        <translation>Page log</translation>
    </message>
    <message>
        <source>&amp;Von:</source>
        <translation>&amp;From:</translation>
    </message>
    <message>
        <source>Von (Zeit)</source>
        <translation>From (time)</translation>
    </message>
    <message>
        <source>&amp;Bis:</source>
        <translation>&amp;To:</translation>
    </message>
    <message>
        <source>Bis (Zeit)</source>
        <translation>To (time)</translation>
    </message>
    <message>
        <source>&amp;Meldung oder Text:</source>
        <translation>&amp;Message or text:</translation>
    </message>
    <message>
        <source>Nummer oder Teil des Textes</source>
        <translation>Number or part of the text</translation>
    </message>
    <message>
        <source>Nur &amp;Probleme</source>
        <translation>&amp;Problems only</translation>
    </message>
    <message>
        <source>Nur Meldungen, die nicht weitergeleitet werden konnten, und Abweisungen</source>
        <translation>Only messages that could not be forwarded, and refusals</translation>
    </message>
    <message>
        <source>&amp;Einträge (neueste oben):</source>
        <translation>&amp;Entries (newest on top):</translation>
    </message>
    <message>
        <source>Einträge</source>
        <translation>Entries</translation>
    </message>
    <message>
        <source>Ver&amp;lauf der Meldung:</source>
        <translation>Histor&amp;y of the message:</translation>
    </message>
    <message>
        <source>Ver&amp;lauf der Meldung %1 ab %2:</source>
        <translation>Histor&amp;y of message %1 from %2:</translation>
    </message>
    <message>
        <source>Verlauf der Meldung</source>
        <translation>History of the message</translation>
    </message>
    <message>
        <source>Zustand</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Verlauf &amp;zeigen</source>
        <translation>Show &amp;history</translation>
    </message>
    <message>
        <source>Als &amp;CSV speichern...</source>
        <translation>Save as CS&amp;V...</translation>
    </message>
    <message>
        <source>Rufprotokoll als CSV speichern</source>
        <translation>Save the page log as CSV</translation>
    </message>
    <message>
        <source>CSV-Dateien (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>Alle Dateien (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Der Pfad enthält Zeichen, die Morlec nicht schreiben kann.</source>
        <translation>The path holds characters that Morlec cannot write.</translation>
    </message>
    <message>
        <source>Die Datei lässt sich nicht schreiben:
%1</source>
        <translation>The file cannot be written:
%1</translation>
    </message>
    <message>
        <source>%1 Zeilen gespeichert</source>
        <translation>%1 rows saved</translation>
    </message>
    <message>
        <source>Das Rufprotokoll lässt sich nicht lesen</source>
        <translation>The page log cannot be read</translation>
    </message>
    <message>
        <source>Wird gelesen...</source>
        <translation>Reading...</translation>
    </message>
    <message>
        <source>%1 Zeilen, weitere beim Blättern</source>
        <translation>%1 rows, more as you scroll</translation>
    </message>
    <message>
        <source>%1 Zeilen</source>
        <translation>%1 rows</translation>
    </message>
    <message>
        <source>Zeit</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Meldung</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Ereignis</source>
        <translation>Event</translation>
    </message>
    <message>
        <source>Was daraus wurde</source>
        <translation>What became of it</translation>
    </message>
    <message>
        <source>Ruf-ID</source>
        <translation>Call id</translation>
    </message>
    <message>
        <source>Quittiert von</source>
        <translation>Acknowledged by</translation>
    </message>
    <message>
        <source>Quittung in WinCC</source>
        <translation>Acknowledgement in WinCC</translation>
    </message>
    <message>
        <source>kam</source>
        <translation>came</translation>
    </message>
    <message>
        <source>quittiert</source>
        <translation>acknowledged</translation>
    </message>
    <message>
        <source>ging</source>
        <translation>went</translation>
    </message>
    <message>
        <source>Rückmeldung</source>
        <translation>CallSigned</translation>
    </message>
    <message>
        <source>Testruf</source>
        <translation>Test page</translation>
    </message>
    <message>
        <source>eingereiht</source>
        <translation>queued</translation>
    </message>
    <message>
        <source>nicht weitergeleitet</source>
        <translation>not forwarded</translation>
    </message>
    <message>
        <source>nicht weitergeleitet - Station im Standby</source>
        <translation>not forwarded - station in Standby</translation>
    </message>
    <message>
        <source>nicht weitergeleitet - Behandlung ausgeschaltet</source>
        <translation>not forwarded - handling switched off</translation>
    </message>
    <message>
        <source>nicht weitergeleitet - nicht ausgewählt</source>
        <translation>not forwarded - not selected</translation>
    </message>
    <message>
        <source>nicht weitergeleitet - nicht im Katalog</source>
        <translation>not forwarded - not in the catalogue</translation>
    </message>
    <message>
        <source>nicht weitergeleitet - kein Empfänger</source>
        <translation>not forwarded - no recipient</translation>
    </message>
    <message>
        <source>nicht weitergeleitet - Projekt in anderer Instanz</source>
        <translation>not forwarded - project run by another instance</translation>
    </message>
    <message>
        <source>nicht weitergeleitet - Ausgang voll</source>
        <translation>not forwarded - outbox full</translation>
    </message>
    <message>
        <source>gesendet</source>
        <translation>sent</translation>
    </message>
    <message>
        <source>erneut gesendet</source>
        <translation>sent again</translation>
    </message>
    <message>
        <source>Antwort von Tavrix</source>
        <translation>answer of Tavrix</translation>
    </message>
    <message>
        <source>von Tavrix abgewiesen</source>
        <translation>refused by Tavrix</translation>
    </message>
    <message>
        <source>Tavrix nicht erreicht</source>
        <translation>Tavrix not reached</translation>
    </message>
    <message>
        <source>in WinCC quittiert</source>
        <translation>acknowledged in WinCC</translation>
    </message>
    <message>
        <source>aufbewahrt, bis WinCC erreichbar ist</source>
        <translation>kept until WinCC can be reached</translation>
    </message>
    <message>
        <source>an WinCC übergeben, ohne Antwort</source>
        <translation>handed to WinCC, no answer</translation>
    </message>
    <message>
        <source>von WinCC abgewiesen</source>
        <translation>refused by WinCC</translation>
    </message>
</context>
</TS>
