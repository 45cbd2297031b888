<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>Kestrune</name>
    <message>
        <source>Apple Music launches cannot be watched here.</source>
        <translation>Starts von Apple Music können hier nicht erkannt werden.</translation>
    </message>
    <message>
        <source>Apple Music is caught only when the desktop starts it as an application.</source>
        <translation>Apple Music wird nur erkannt, wenn die Arbeitsumgebung es als Anwendung startet.</translation>
    </message>
    <message>
        <source>The Apple Music web app cannot be closed on this desktop.</source>
        <translation>Die Apple-Music-Web-App kann in dieser Arbeitsumgebung nicht geschlossen werden.</translation>
    </message>
    <message>
        <source>Apple Music Applications</source>
        <translation>Apple-Music-Anwendungen</translation>
    </message>
    <message>
        <source>No Apple Music application is installed.</source>
        <translation>Es ist keine Apple-Music-Anwendung installiert.</translation>
    </message>
    <message>
        <source>System package</source>
        <translation>Systempaket</translation>
    </message>
    <message>
        <source>Flatpak</source>
        <translation>Flatpak</translation>
    </message>
    <message>
        <source>Snap</source>
        <translation>Snap</translation>
    </message>
    <message>
        <source>AppImage</source>
        <translation>AppImage</translation>
    </message>
    <message>
        <source>Web app</source>
        <translation>Web-App</translation>
    </message>
    <message>
        <source>Caught whenever it starts</source>
        <translation>Wird bei jedem Start erkannt</translation>
    </message>
    <message>
        <source>Caught when the desktop starts it</source>
        <translation>Wird erkannt, wenn die Arbeitsumgebung es startet</translation>
    </message>
    <message>
        <source>Not caught</source>
        <translation>Wird nicht erkannt</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Pausiert</translation>
    </message>
    <message>
        <source>No player selected</source>
        <translation>Kein Player ausgewählt</translation>
    </message>
    <message>
        <source>On: opens %@</source>
        <translation>An: öffnet %@</translation>
    </message>
    <message>
        <source>Redirect Apple Music</source>
        <translation>Apple Music umleiten</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>Player</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Einstellungen …</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Nach Updates suchen …</translation>
    </message>
    <message>
        <source>About Kestrune</source>
        <translation>Über Kestrune</translation>
    </message>
    <message>
        <source>Quit Kestrune</source>
        <translation>Kestrune beenden</translation>
    </message>
    <message>
        <source>Get Spotify…</source>
        <translation>Spotify holen …</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einsetzen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>No music player selected</source>
        <translation>Kein Musik-Player ausgewählt</translation>
    </message>
    <message>
        <source>Kestrune left Apple Music open. Choose a player in Kestrune Settings, or get Spotify.</source>
        <translation>Kestrune hat Apple Music nicht geschlossen. Wählen Sie einen Player in den Kestrune-Einstellungen oder holen Sie sich Spotify.</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>Einstellungen öffnen</translation>
    </message>
    <message>
        <source>Get Spotify</source>
        <translation>Spotify holen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Kestrune %@ is available</source>
        <translation>Kestrune %@ ist verfügbar</translation>
    </message>
    <message>
        <source>You have version %@.</source>
        <translation>Sie haben Version %@.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>Couldn&apos;t check for updates</source>
        <translation>Suche nach Updates fehlgeschlagen</translation>
    </message>
    <message>
        <source>Check your internet connection and try again.</source>
        <translation>Überprüfen Sie Ihre Internetverbindung und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Kestrune is up to date</source>
        <translation>Kestrune ist auf dem neuesten Stand</translation>
    </message>
    <message>
        <source>You have the latest version, %@.</source>
        <translation>Sie haben die neueste Version, %@.</translation>
    </message>
    <message>
        <source>Closes Apple Music whenever it opens and starts your music player instead.</source>
        <translation>Schließt Apple Music, sobald es sich öffnet, und startet stattdessen Ihren Musik-Player.</translation>
    </message>
    <message>
        <source>Event-driven: it uses no CPU while idle and installs nothing outside the app. Quit it and nothing keeps running.</source>
        <translation>Ereignisgesteuert: Im Leerlauf braucht es keine Rechenzeit und installiert nichts außerhalb der App. Beenden Sie es, und nichts läuft weiter.</translation>
    </message>
    <message>
        <source>Version %@</source>
        <translation>Version %@</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Open at Login</source>
        <translation>Beim Anmelden öffnen</translation>
    </message>
    <message>
        <source>Your settings can&apos;t be saved. Changes last until you quit Kestrune.</source>
        <translation>Ihre Einstellungen können nicht gespeichert werden. Änderungen gelten, bis Sie Kestrune beenden.</translation>
    </message>
    <message>
        <source>If you hide the icon, open Kestrune again to show these settings.</source>
        <translation>Wenn Sie das Symbol ausblenden, öffnen Sie Kestrune erneut, um diese Einstellungen anzuzeigen.</translation>
    </message>
    <message>
        <source>When Apple Music opens, Kestrune closes it and opens your player.</source>
        <translation>Wenn sich Apple Music öffnet, schließt Kestrune es und öffnet Ihren Player.</translation>
    </message>
    <message>
        <source>Open Instead of Apple Music</source>
        <translation>Statt Apple Music öffnen</translation>
    </message>
    <message>
        <source>Spotify starts playing automatically. Other players open without starting playback.</source>
        <translation>Spotify beginnt automatisch mit der Wiedergabe. Andere Player öffnen sich, ohne die Wiedergabe zu starten.</translation>
    </message>
    <message>
        <source>Also Supported</source>
        <translation>Ebenfalls unterstützt</translation>
    </message>
    <message>
        <source>Welcome to Kestrune</source>
        <translation>Willkommen bei Kestrune</translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation>Los geht’s</translation>
    </message>
    <message>
        <source>This desktop shows no tray icons. To show these settings, open Kestrune from the applications menu.</source>
        <translation>Diese Arbeitsumgebung zeigt keine Symbole im Systembereich an. Öffnen Sie Kestrune über das Anwendungsmenü, um diese Einstellungen anzuzeigen.</translation>
    </message>
    <message>
        <source>When Apple Music opens on its own, Kestrune closes it and opens your music player instead. To change your choice later, open Kestrune from the applications menu.</source>
        <translation>Wenn sich Apple Music von selbst öffnet, schließt Kestrune es und öffnet stattdessen Ihren Musik-Player. Um Ihre Wahl später zu ändern, öffnen Sie Kestrune über das Anwendungsmenü.</translation>
    </message>
    <message>
        <source>Choose a player</source>
        <translation>Player auswählen</translation>
    </message>
    <message>
        <source>profile %1</source>
        <translation>Profil %1</translation>
    </message>
    <message>
        <source>%1 is caught only when the desktop starts it as an application.</source>
        <translation>%1 wird nur erkannt, wenn die Arbeitsumgebung es als Anwendung startet.</translation>
    </message>
    <message>
        <source>These are caught only when the desktop starts them as applications: %1.</source>
        <translation>Diese werden nur erkannt, wenn die Arbeitsumgebung sie als Anwendung startet: %1.</translation>
    </message>
    <message>
        <source>Show in Tray</source>
        <translation>Im Infobereich anzeigen</translation>
    </message>
    <message>
        <source>When Apple Music opens on its own, Kestrune closes it and opens your music player instead. It runs from the ♪ icon in the tray.</source>
        <translation>Wenn sich Apple Music von selbst öffnet, schließt Kestrune es und öffnet stattdessen Ihren Musik-Player. Kestrune läuft über das ♪-Symbol im Infobereich.</translation>
    </message>
    <message>
        <source>%1 cannot be caught here.</source>
        <translation>%1 kann hier nicht erkannt werden.</translation>
    </message>
    <message>
        <source>These cannot be caught here: %1.</source>
        <translation>Diese können hier nicht erkannt werden: %1.</translation>
    </message>
    <message>
        <source>On this desktop the Apple Music web app is closed only while its browser runs on Xwayland.</source>
        <translation>In dieser Arbeitsumgebung wird die Apple-Music-Web-App nur geschlossen, solange ihr Browser unter Xwayland läuft.</translation>
    </message>
    <message>
        <source>To close the Apple Music web app on this desktop wherever its browser runs, turn on Kestrune&apos;s GNOME Shell extension: %1</source>
        <translation>Damit die Apple-Music-Web-App in dieser Arbeitsumgebung geschlossen wird, wo auch immer ihr Browser läuft, schalten Sie die GNOME-Shell-Erweiterung von Kestrune ein: %1</translation>
    </message>
</context>
</TS>
