"use strict";

// Every text the portal shows, in French (the default) and English (the navigator's language "UK").
var vlmTexts = {
  fr: {
    back: "\u2039 Retour",
    welcome: "Bienvenue ! Choisissez avec les flèches de la télécommande, puis validez avec OK.",
    music: "Musique", videos: "Vidéos", pictures: "Photos", playlist: "Liste de lecture",
    nowPlaying: "Lecture en cours", internet: "Internet",
    settings: "Réglages", libraryWord: "Bibliothèque",
    folderList: { Audio: "Dossiers de musique", Video: "Dossiers de vidéos", Picture: "Dossiers de photos" },
    addFolder: "Ajouter un dossier", noFolder: "aucun",
    fileTypes: { Audio: "Types de fichiers musique", Video: "Types de fichiers vidéo", Picture: "Types de fichiers photo" },
    otherType: "Autre type…", addType: "Ajouter un type de fichier", confirmType: "Ajouter",
    badType: "Un type de fichier s'écrit en lettres et chiffres, comme « flac ».",
    typeAdded: "Type ajouté : il compte à la prochaine recherche.",
    lastType: "Gardez au moins un type de fichier.",
    removeFolder: function (f) { return "Retirer « " + f + " »"; },
    scanNow: "Rechercher maintenant", nothingToScan: "Aucun dossier à rechercher : ajoutez-en un.",
    emptyKind: { Audio: "Vider la musique", Video: "Vider les vidéos", Picture: "Vider les photos" },
    pressAgain: "Appuyez encore sur OK pour vider", emptied: "C'est vidé.",
    language: "Langue", french: "Français", english: "English",
    navigation: "Navigation", focusOption: "Utilisation de ZavurUdave", hotKeys: "Utilisation des raccourcis clavier",
    yes: "Oui", no: "Non", sound: "Son", volumeDown: "Volume −", volumeUp: "Volume +",
    muteToggle: "Couper / rétablir", screen: "Écran", screenSaver: "Économiseur d'écran",
    textSize: function (n) { return "Taille du texte : " + n + " sur 4"; },
    atNextStart: "Pris en compte au prochain démarrage.",
    settingFailed: "Ce réglage n'a pas pu être enregistré.",
    artists: "Artistes", albums: "Albums", genres: "Genres", folders: "Dossiers",
    playAll: "Tout lire", addToList: "Ajouter à la liste", playAlbum: "Lire l'album",
    shuffle: "Mélanger", clear: "Vider", load: "Charger", save: "Enregistrer", saveHere: "Enregistrer ici",
    play: "Lire", pause: "Pause", stop: "Arrêt", previous: "Précédent", next: "Suivant",
    rewind: "Retour rapide", forward: "Avance rapide", slideshow: "Diaporama",
    pageOf: function (first, last, total) { return first + "–" + last + " sur " + total; },
    titles: function (n) { return n + (n > 1 ? " titres" : " titre"); },
    emptyMusic: "Aucune musique : ajoutez un dossier de musique à la bibliothèque.",
    emptyVideos: "Aucune vidéo : ajoutez un dossier de vidéos à la bibliothèque.",
    emptyPictures: "Aucune photo : ajoutez un dossier de photos à la bibliothèque.",
    emptyFolder: "Ce dossier est vide.",
    emptyList: "La liste de lecture est vide : choisissez un album ou un titre dans Musique.",
    firstStart: "Votre bibliothèque est vide.",
    scanFolder: function (folder) { return "Rechercher dans « " + folder + " »"; },
    chooseFolder: "Choisir un autre dossier",
    addThisFolder: "Ajouter ce dossier",
    scanning: function (folder) { return "Recherche dans « " + folder + " »…"; },
    scanned: function (n) { return "Bibliothèque à jour : " + n + (n > 1 ? " albums." : " album."); },
    scannedFolders: function (n) { return "Bibliothèque à jour : " + n + (n > 1 ? " dossiers." : " dossier."); },
    scanFailed: "La recherche n'a pas pu se faire.",
    nothingPlaying: "Aucune lecture en cours.",
    cannotPlay: function (name) { return "Impossible de lire « " + name + " » : le fichier manque ou est illisible."; },
    added: function (n) { return n + (n > 1 ? " titres ajoutés à la liste." : " titre ajouté à la liste."); },
    playing: function (name) { return "Lecture : " + name; },
    volume: function (v) { return "Volume : " + v + " %"; },
    muted: "Son coupé", unmuted: "Son rétabli", noVolume: "Le volume n'est pas disponible.",
    noPages: "Aucune page Internet ouverte.",
    noNavigator: "Cette fonction n'est disponible que dans le navigateur.",
    cleared: "La liste de lecture est vide.", shuffled: "Liste mélangée.",
    loaded: "Liste chargée.", saved: function (name) { return "Liste enregistrée : " + name; },
    listFailed: "La liste n'a pas pu être lue ou écrite.",
    chooseList: "Choisissez une liste (.m3u)", chooseSaveFolder: "Choisissez où enregistrer la liste",
    unknown: "Inconnu", cdAudio: "CD audio", radio: "Radio", disc: "Disque",
    noCdDrive: "Aucun lecteur de CD sur cet ordinateur.",
    otherDrive: function (l) { return "Lecteur " + l; },
    noDisc: function (d) { return "Aucun disque dans le lecteur " + d + " — insérez un CD audio."; },
    readingDisc: function (d, label) { return "Lecture du disque « " + label + " » (" + d + ")…"; },
    discUnreadable: function (d) { return "Le disque du lecteur " + d + " n'a pas pu être lu."; },
    // The library files a start could not read, by what they held; "Amo" files are the disc's.
    setAside: function (files) {
      var words = { mediabib: "titres", mediaartist: "artistes", mediamp3genre: "genres", mediamp3album: "albums",
        mediaartistalbum: "albums des artistes", mediaartistgenre: "genres des artistes",
        mediapicturepath: "dossiers de musique", mediapath: "dossiers de photos",
        mediavideopath: "dossiers de vidéos", mediaplaylist: "liste de lecture" };
      return "Une partie de la bibliothèque était illisible (" + vlmSetAsideParts(files, words, " du disque") +
        ") : elle a été mise de côté, tout le reste est gardé.";
    },
    discName: function (d, label, n) { return label + " — " + d + " — " + n + (n > 1 ? " pistes" : " piste"); },
    dataDisc: function (label) { return "« " + label + " » est un disque de données, pas un CD audio."; },
    dvdNotPlayed: function (label) {
      return "« " + label + " » est un DVD : la lecture des DVD n'est pas disponible. Ses fichiers vidéo s'ouvrent depuis Vidéos.";
    },
    discVideos: "Vidéos du disque", discFiles: "Musique du disque", emptyDisc: "Aucune vidéo sur le disque.",
    track: function (n) { return "Piste " + n; },
    cdState: { "1": "lecture", "2": "arrêt", "3": "pause" }, cdStopped: "Choisissez une piste.",
    cdError: function (code) {
      var why = {
        "1": "le lecteur de CD n'a pas pu être ouvert : vérifiez qu'un CD audio est dans le lecteur",
        "2": "impossible de passer à la piste suivante", "3": "impossible de mettre en pause",
        "4": "impossible de reprendre la lecture", "5": "impossible de lire le disque",
        "6": "impossible d'arrêter le lecteur", "7": "impossible de revenir à la piste précédente"
      }[code];
      return "CD audio : " + (why || "erreur du lecteur (" + code + ")") + ".";
    },
    addStation: "Ajouter une station", noStations: "Aucune station : ajoutez-en une par son adresse, ou placez une liste .m3u ou .pls de stations dans votre dossier de musique.",
    clearText: "Effacer", confirmStation: "Ajouter", badStation: "Une adresse de station commence par http:// ou https://.",
    stationAdded: "Station ajoutée.",
    radioTuning: function (n) { return "Connexion à « " + n + " »…"; },
    radioOn: function (n) { return "Radio : " + n; },
    radioFailed: function (n) { return "« " + n + " » ne répond pas : vérifiez la connexion à Internet."; },
    typeAddress: "Taper une adresse", openPages: "Pages ouvertes",
    noTypedAddress: "Aucune adresse tapée pour l'instant : choisissez « Taper une adresse ».",
    internetHint: "La page s'ouvre dans un onglet. Pour revenir ici : la touche Accueil, ou Accueil dans le bandeau.",
    otherArtists: "Autres Artistes", various: "Divers",
    banner: "Bandeau", toggleBanner: "Afficher / masquer le bandeau",
    places: { DESKTOP: "Bureau", WORKPLACE: "Ordinateur", MYDOCUMENT: "Mes documents" },
    parentFolder: "\u2191 Dossier parent", listFileName: "Liste",
    focusOptionHint: "Gardé pour la fenêtre Options : sans effet sur le navigateur.",
    brokenPicture: function (name) { return "« " + name + " » ne peut pas s'afficher : le fichier est abîmé ou n'est pas une image."; },
    resumeAt: function (t) { return "Reprendre à " + t + " ?"; },
    resume: "Reprendre", fromStart: "Depuis le début", unreadable: "Illisible",
    days: ["dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"],
    months: ["janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre",
             "octobre", "novembre", "décembre"]
  },
  en: {
    back: "\u2039 Back",
    welcome: "Welcome! Choose with the remote's arrows, then press OK.",
    music: "Music", videos: "Videos", pictures: "Pictures", playlist: "Play list",
    nowPlaying: "Now playing", internet: "Internet",
    settings: "Settings", libraryWord: "Library",
    folderList: { Audio: "Music folders", Video: "Video folders", Picture: "Picture folders" },
    addFolder: "Add a folder", noFolder: "none",
    fileTypes: { Audio: "Music file types", Video: "Video file types", Picture: "Picture file types" },
    otherType: "Other type…", addType: "Add a file type", confirmType: "Add",
    badType: "A file type is letters and digits, such as “flac”.",
    typeAdded: "Type added: it counts from the next search.",
    lastType: "Keep at least one file type.",
    removeFolder: function (f) { return "Remove “" + f + "”"; },
    scanNow: "Search now", nothingToScan: "No folder to search: add one.",
    emptyKind: { Audio: "Empty the music", Video: "Empty the videos", Picture: "Empty the pictures" },
    pressAgain: "Press OK again to empty", emptied: "Emptied.",
    language: "Language", french: "Français", english: "English",
    navigation: "Navigation", focusOption: "Use ZavurUdave", hotKeys: "Use the keyboard shortcuts",
    yes: "Yes", no: "No", sound: "Sound", volumeDown: "Volume −", volumeUp: "Volume +",
    muteToggle: "Sound off / on", screen: "Screen", screenSaver: "Screen saver",
    textSize: function (n) { return "Text size: " + n + " of 4"; },
    atNextStart: "Takes effect at the next start.",
    settingFailed: "This setting could not be saved.",
    artists: "Artists", albums: "Albums", genres: "Genres", folders: "Folders",
    playAll: "Play all", addToList: "Add to play list", playAlbum: "Play album",
    shuffle: "Shuffle", clear: "Clear", load: "Load", save: "Save", saveHere: "Save here",
    play: "Play", pause: "Pause", stop: "Stop", previous: "Previous", next: "Next",
    rewind: "Rewind", forward: "Forward", slideshow: "Slideshow",
    pageOf: function (first, last, total) { return first + "–" + last + " of " + total; },
    titles: function (n) { return n + (n > 1 ? " titles" : " title"); },
    emptyMusic: "No music yet: add a music folder to the library.",
    emptyVideos: "No videos yet: add a video folder to the library.",
    emptyPictures: "No pictures yet: add a picture folder to the library.",
    emptyFolder: "This folder is empty.",
    emptyList: "The play list is empty: choose an album or a title in Music.",
    firstStart: "Your library is empty.",
    scanFolder: function (folder) { return "Search “" + folder + "”"; },
    chooseFolder: "Choose another folder",
    addThisFolder: "Add this folder",
    scanning: function (folder) { return "Searching “" + folder + "”…"; },
    scanned: function (n) { return "Library up to date: " + n + (n > 1 ? " albums." : " album."); },
    scannedFolders: function (n) { return "Library up to date: " + n + (n > 1 ? " folders." : " folder."); },
    scanFailed: "The search could not be done.",
    nothingPlaying: "Nothing is playing.",
    cannotPlay: function (name) { return "Cannot play “" + name + "”: the file is missing or unreadable."; },
    added: function (n) { return n + (n > 1 ? " titles added to the play list." : " title added to the play list."); },
    playing: function (name) { return "Playing: " + name; },
    volume: function (v) { return "Volume: " + v + " %"; },
    muted: "Sound off", unmuted: "Sound on", noVolume: "The volume is not available.",
    noPages: "No web page is open.",
    noNavigator: "This only works in the navigator.",
    cleared: "The play list is empty.", shuffled: "Play list shuffled.",
    loaded: "Play list loaded.", saved: function (name) { return "Play list saved: " + name; },
    listFailed: "The play list could not be read or written.",
    chooseList: "Choose a play list (.m3u)", chooseSaveFolder: "Choose where to save the play list",
    unknown: "Unknown", cdAudio: "Audio CD", radio: "Radio", disc: "Disc",
    noCdDrive: "This computer has no CD drive.",
    otherDrive: function (l) { return "Drive " + l; },
    noDisc: function (d) { return "No disc in drive " + d + " — put an audio CD in."; },
    readingDisc: function (d, label) { return "Reading the disc “" + label + "” (" + d + ")…"; },
    discUnreadable: function (d) { return "The disc in drive " + d + " could not be read."; },
    setAside: function (files) {
      var words = { mediabib: "titles", mediaartist: "artists", mediamp3genre: "genres", mediamp3album: "albums",
        mediaartistalbum: "artists' albums", mediaartistgenre: "artists' genres",
        mediapicturepath: "music folders", mediapath: "picture folders", mediavideopath: "video folders",
        mediaplaylist: "play list" };
      return "Part of the library could not be read (" + vlmSetAsideParts(files, words, " of the disc") +
        "): it was set aside, everything else is kept.";
    },
    discName: function (d, label, n) { return label + " — " + d + " — " + n + (n > 1 ? " tracks" : " track"); },
    dataDisc: function (label) { return "“" + label + "” is a data disc, not an audio CD."; },
    dvdNotPlayed: function (label) {
      return "“" + label + "” is a DVD: DVD playback is not available. Its video files open from Videos.";
    },
    discVideos: "The disc's videos", discFiles: "The disc's music", emptyDisc: "No videos on the disc.",
    track: function (n) { return "Track " + n; },
    cdState: { "1": "playing", "2": "stopped", "3": "paused" }, cdStopped: "Choose a track.",
    cdError: function (code) {
      var why = {
        "1": "the CD drive could not be opened: check that an audio CD is in the drive",
        "2": "could not go to the next track", "3": "could not pause",
        "4": "could not play on", "5": "could not play the disc",
        "6": "could not stop the player", "7": "could not go back to the previous track"
      }[code];
      return "Audio CD: " + (why || "the player failed (" + code + ")") + ".";
    },
    addStation: "Add a station", noStations: "No stations yet: add one by its address, or put an .m3u or .pls list of stations in your music folder.",
    clearText: "Clear", confirmStation: "Add", badStation: "A station's address begins with http:// or https://.",
    stationAdded: "Station added.",
    radioTuning: function (n) { return "Tuning in to “" + n + "”…"; },
    radioOn: function (n) { return "Radio: " + n; },
    radioFailed: function (n) { return "“" + n + "” does not answer: check the Internet connection."; },
    typeAddress: "Type an address", openPages: "Open pages",
    noTypedAddress: "No typed addresses yet: choose “Type an address”.",
    internetHint: "The page opens in a tab. To come back here: the Home key, or Home on the banner.",
    otherArtists: "Other artists", various: "Various",
    banner: "Banner", toggleBanner: "Show / hide the banner",
    places: { DESKTOP: "Desktop", WORKPLACE: "Computer", MYDOCUMENT: "My documents" },
    parentFolder: "\u2191 Parent folder", listFileName: "Play list",
    focusOptionHint: "Kept for the Options window: it changes nothing in the navigator.",
    brokenPicture: function (name) { return "“" + name + "” cannot be shown: the file is damaged or is not a picture."; },
    resumeAt: function (t) { return "Resume at " + t + "?"; },
    resume: "Resume", fromStart: "From the start", unreadable: "Unreadable",
    days: ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"],
    months: ["January", "February", "March", "April", "May", "June", "July", "August", "September",
             "October", "November", "December"]
  }
};
// "mediaartist.xml;mediabibAmo.xml" as the words for what each file held, each once.
function vlmSetAsideParts(files, words, ofTheDisc) {
  var parts = [];
  String(files).split(";").forEach(function (file) {
    var m = /^(.*?)(amo)?\.xml$/i.exec(file.trim());
    if (!m) return;
    var part = (words[m[1].toLowerCase()] || m[1]) + (m[2] ? ofTheDisc : "");
    if (parts.indexOf(part) < 0) parts.push(part);
  });
  return parts.join(", ");
}

var T = vlmTexts.fr;

// What the library writes for tags a file leaves out is always French: shown in the person's language.
function libraryName(value) {
  var v = String(value || "");
  if (v === vlmTexts.fr.otherArtists) return T.otherArtists;
  if (v === vlmTexts.fr.various) return T.various;
  return v;
}
