<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>Kestrune</name>
    <message>
        <source>Apple Music launches cannot be watched here.</source>
        <translation>Les lancements d’Apple Music ne peuvent pas être surveillés ici.</translation>
    </message>
    <message>
        <source>Apple Music is caught only when the desktop starts it as an application.</source>
        <translation>Apple Music n’est repéré que lorsque le bureau le lance comme application.</translation>
    </message>
    <message>
        <source>The Apple Music web app cannot be closed on this desktop.</source>
        <translation>L’application web Apple Music ne peut pas être fermée sur ce bureau.</translation>
    </message>
    <message>
        <source>Apple Music Applications</source>
        <translation>Applications Apple Music</translation>
    </message>
    <message>
        <source>No Apple Music application is installed.</source>
        <translation>Aucune application Apple Music n’est installée.</translation>
    </message>
    <message>
        <source>System package</source>
        <translation>Paquet système</translation>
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
        <translation>Application web</translation>
    </message>
    <message>
        <source>Caught whenever it starts</source>
        <translation>Repéré à chaque lancement</translation>
    </message>
    <message>
        <source>Caught when the desktop starts it</source>
        <translation>Repéré lorsque le bureau le lance</translation>
    </message>
    <message>
        <source>Not caught</source>
        <translation>Non repéré</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>En pause</translation>
    </message>
    <message>
        <source>No player selected</source>
        <translation>Aucun lecteur sélectionné</translation>
    </message>
    <message>
        <source>On: opens %@</source>
        <translation>Activé&#xa0;: ouvre %@</translation>
    </message>
    <message>
        <source>Redirect Apple Music</source>
        <translation>Rediriger Apple Music</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>Lecteur</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Réglages…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Rechercher des mises à jour…</translation>
    </message>
    <message>
        <source>About Kestrune</source>
        <translation>À propos de Kestrune</translation>
    </message>
    <message>
        <source>Quit Kestrune</source>
        <translation>Quitter Kestrune</translation>
    </message>
    <message>
        <source>Get Spotify…</source>
        <translation>Obtenir Spotify…</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Édition</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Coller</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenêtre</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>No music player selected</source>
        <translation>Aucun lecteur de musique sélectionné</translation>
    </message>
    <message>
        <source>Kestrune left Apple Music open. Choose a player in Kestrune Settings, or get Spotify.</source>
        <translation>Kestrune a laissé Apple Music ouvert. Choisissez un lecteur dans les réglages de Kestrune ou obtenez Spotify.</translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation>Ouvrir les réglages</translation>
    </message>
    <message>
        <source>Get Spotify</source>
        <translation>Obtenir Spotify</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Kestrune %@ is available</source>
        <translation>Kestrune %@ est disponible</translation>
    </message>
    <message>
        <source>You have version %@.</source>
        <translation>Vous avez la version %@.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Télécharger</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>Plus tard</translation>
    </message>
    <message>
        <source>Couldn&apos;t check for updates</source>
        <translation>Impossible de rechercher des mises à jour</translation>
    </message>
    <message>
        <source>Check your internet connection and try again.</source>
        <translation>Vérifiez votre connexion à Internet et réessayez.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Kestrune is up to date</source>
        <translation>Kestrune est à jour</translation>
    </message>
    <message>
        <source>You have the latest version, %@.</source>
        <translation>Vous avez la dernière version, %@.</translation>
    </message>
    <message>
        <source>Closes Apple Music whenever it opens and starts your music player instead.</source>
        <translation>Ferme Apple Music dès qu’il s’ouvre et lance votre lecteur de musique à la place.</translation>
    </message>
    <message>
        <source>Event-driven: it uses no CPU while idle and installs nothing outside the app. Quit it and nothing keeps running.</source>
        <translation>Piloté par les événements&#xa0;: il n’utilise aucun processeur au repos et n’installe rien en dehors de l’app. Quittez-le et plus rien ne tourne.</translation>
    </message>
    <message>
        <source>Version %@</source>
        <translation>Version %@</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Open at Login</source>
        <translation>Ouvrir à la connexion</translation>
    </message>
    <message>
        <source>Your settings can&apos;t be saved. Changes last until you quit Kestrune.</source>
        <translation>Impossible d’enregistrer vos réglages. Les modifications valent jusqu’à ce que vous quittiez Kestrune.</translation>
    </message>
    <message>
        <source>If you hide the icon, open Kestrune again to show these settings.</source>
        <translation>Si vous masquez l’icône, ouvrez à nouveau Kestrune pour afficher ces réglages.</translation>
    </message>
    <message>
        <source>When Apple Music opens, Kestrune closes it and opens your player.</source>
        <translation>Quand Apple Music s’ouvre, Kestrune le ferme et ouvre votre lecteur.</translation>
    </message>
    <message>
        <source>Open Instead of Apple Music</source>
        <translation>Ouvrir à la place d’Apple Music</translation>
    </message>
    <message>
        <source>Spotify starts playing automatically. Other players open without starting playback.</source>
        <translation>Spotify lance la lecture automatiquement. Les autres lecteurs s’ouvrent sans lancer la lecture.</translation>
    </message>
    <message>
        <source>Also Supported</source>
        <translation>Également pris en charge</translation>
    </message>
    <message>
        <source>Welcome to Kestrune</source>
        <translation>Bienvenue dans Kestrune</translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation>Commencer</translation>
    </message>
    <message>
        <source>This desktop shows no tray icons. To show these settings, open Kestrune from the applications menu.</source>
        <translation>Ce bureau n’affiche pas d’icônes dans la zone de notification. Pour afficher ces réglages, ouvrez Kestrune depuis le menu des applications.</translation>
    </message>
    <message>
        <source>When Apple Music opens on its own, Kestrune closes it and opens your music player instead. To change your choice later, open Kestrune from the applications menu.</source>
        <translation>Quand Apple Music s’ouvre tout seul, Kestrune le ferme et ouvre votre lecteur de musique à la place. Pour changer votre choix plus tard, ouvrez Kestrune depuis le menu des applications.</translation>
    </message>
    <message>
        <source>Choose a player</source>
        <translation>Choisir un lecteur</translation>
    </message>
    <message>
        <source>profile %1</source>
        <translation>profil %1</translation>
    </message>
    <message>
        <source>%1 is caught only when the desktop starts it as an application.</source>
        <translation>%1 n’est repéré que lorsque le bureau le lance comme application.</translation>
    </message>
    <message>
        <source>These are caught only when the desktop starts them as applications: %1.</source>
        <translation>Ceux-ci ne sont repérés que lorsque le bureau les lance comme applications&#xa0;: %1.</translation>
    </message>
    <message>
        <source>Show in Tray</source>
        <translation>Afficher dans la zone de notification</translation>
    </message>
    <message>
        <source>When Apple Music opens on its own, Kestrune closes it and opens your music player instead. It runs from the ♪ icon in the tray.</source>
        <translation>Quand Apple Music s’ouvre tout seul, Kestrune le ferme et ouvre votre lecteur de musique à la place. Kestrune fonctionne depuis l’icône ♪ de la zone de notification.</translation>
    </message>
    <message>
        <source>%1 cannot be caught here.</source>
        <translation>%1 ne peut pas être repéré ici.</translation>
    </message>
    <message>
        <source>These cannot be caught here: %1.</source>
        <translation>Ceux-ci ne peuvent pas être repérés ici&#xa0;: %1.</translation>
    </message>
    <message>
        <source>On this desktop the Apple Music web app is closed only while its browser runs on Xwayland.</source>
        <translation>Sur ce bureau, l’application web Apple Music n’est fermée que si son navigateur s’exécute sous Xwayland.</translation>
    </message>
    <message>
        <source>To close the Apple Music web app on this desktop wherever its browser runs, turn on Kestrune&apos;s GNOME Shell extension: %1</source>
        <translation>Pour fermer l’application web Apple Music sur ce bureau où que s’exécute son navigateur, activez l’extension GNOME Shell de Kestrune&#xa0;: %1</translation>
    </message>
</context>
</TS>
