"use strict";

// The navigator's side of the page: its window.external members, and the answers it gives by calling
// this page's functions. An answer arrives before the member's call returns, so each question below
// gives its answer back at once. In any other browser window.external is missing: every question then
// answers null and the page says so instead of failing.
var nav = (function () {
  var answers = {};

  function external() {
    try {
      var x = window.external;
      return x && typeof x.delphi_MBConfigure === "function" ? x : null;
    } catch (e) {
      return null;
    }
  }

  function call(member, args) {
    var x = external();
    if (!x || typeof x[member] !== "function") return false;
    try {
      x[member].apply(x, args || []);
      return true;
    } catch (e) {
      return false;
    }
  }

  // The answer the member's callback brought, or null when there was none.
  function ask(member, args, callback) {
    delete answers[callback];
    if (!call(member, args)) return null;
    var answer = answers[callback];
    delete answers[callback];
    return answer === undefined ? null : answer;
  }

  function answered(callback, value) { answers[callback] = value === undefined ? "" : String(value); }

  // Answers made of counted fields: three digits of length, then the value.
  function fields(text) {
    var out = [];
    var at = 0;
    text = text || "";
    while (at + 3 <= text.length) {
      var length = parseInt(text.substr(at, 3), 10);
      if (isNaN(length)) break;
      out.push(text.substr(at + 3, length));
      at += 3 + length;
    }
    return out;
  }
  function number(text) {
    var f = fields(text);
    var n = parseInt(f.length ? f[0] : text, 10);
    return isNaN(n) ? 0 : n;
  }

  // A transfer document: its total and its rows, each row's attributes by name.
  function document(text) {
    var result = { total: 0, rows: [] };
    if (!text) return result;
    var xml = new DOMParser().parseFromString(text, "application/xml");
    var root = xml.documentElement;
    if (!root || root.nodeName !== "ROWDATA") return result;
    result.total = parseInt(root.getAttribute("ROWTOTALCOUNT"), 10) || 0;
    var rows = root.getElementsByTagName("ROW");
    for (var i = 0; i < rows.length; i++) {
      var row = {};
      for (var a = 0; a < rows[i].attributes.length; a++) {
        row[rows[i].attributes[a].name] = rows[i].attributes[a].value;
      }
      result.rows.push(row);
    }
    if (!root.hasAttribute("ROWTOTALCOUNT")) result.total = result.rows.length;
    return result;
  }

  // Library files are played and shown from the navigator's media addresses of their paths.
  function mediaUrl(path) {
    var p = String(path || "").replace(/\\/g, "/");
    return "vlm-media:///" + p.split("/").map(encodeURIComponent).join("/").replace(/^([A-Za-z])%3A/, "$1:");
  }

  // What the navigator serves at one of its media addresses, as text; null when it serves nothing.
  function fetchText(url) {
    try {
      var request = new XMLHttpRequest();
      request.open("GET", url, false);
      request.send();
      return request.status === 200 ? request.responseText : null;
    } catch (e) {
      return null;
    }
  }

  // The address an audio or video element plays a library file from: they take no address of the
  // navigator's own scheme, so the navigator gives one of another kind. Null when the file cannot be had.
  function playableUrl(path) { return fetchText(mediaUrl(path) + "?play") || null; }

  // A file's whole text (a play list); null when it cannot be read.
  function fileText(path) { return fetchText(mediaUrl(path)); }

  var library = {
    available: function () { return external() !== null; },
    configure: function (attribute, mediaType) {
      return number(ask("delphi_MBConfigure", [attribute, mediaType], "delphiMsgMediaBaseInfo"));
    },
    parents: function (attribute, mediaType, nb, anchor, offset, order) {
      library.configure(attribute, mediaType);
      return document(ask("delphi_MBLoadParentFolderData", [nb, anchor || "0", offset || 0, order || ""],
                          "delphiMsg_MBParentFolderDataLoaded"));
    },
    folder: function (attribute, mediaType, nb, anchor, dataKey, parent, dataType, offset) {
      library.configure(attribute, mediaType);
      return document(ask("delphi_MBLoadFolderData",
                          [nb, anchor || "0", dataKey, String(parent), dataType || "", "", offset || 0],
                          "delphiMsg_MBFolderDataLoaded"));
    },
    // The navigator's play list, whole, in its order.
    playlist: function () {
      var count = library.configure("", "PLAYLIST");
      if (count === 0) return [];
      return document(ask("delphi_MBLoadFolderData", [count, "0", "", "", "", "", 0],
                          "delphiMsg_MBFolderDataLoaded")).rows;
    },
    clearPlaylist: function () { return call("delphi_MBClearPlayList"); },
    // The titles of an album, artist or genre ("ALBUM", "ARTIST", "GENRE") at the end of the list;
    // answers how many were added.
    sendToPlaylist: function (dataKey, parent) {
      library.configure(dataKey, "AUDIOFILE");
      var f = fields(ask("delphi_PLSendMediaToPlaylist", [100000, "0", dataKey, String(parent), "", 0],
                         "delphiMsg_PLMediaAddedToPlaylist"));
      return f.length > 1 ? parseInt(f[1], 10) || 0 : 0;
    },
    addMedia: function (ident) {
      return number(ask("delphi_PLAddMedia", [ident, 0, "", "", "", "", "", "", ""], "delphiMsg_PLMediaAdded"));
    },
    addFile: function (path, name) {
      return number(ask("delphi_PLAddMedia", [0, 1, path, "", "AudioFileWMedia", name, "", "", ""],
                        "delphiMsg_PLMediaAdded"));
    },
    removeEntry: function (ident) { return number(ask("delphi_PLRemoveMedia", [ident, 1], "delphiMsg_PLMediaRemoved")); },
    // The entry goes right after the one `offset` places from itself.
    moveEntry: function (ident, offset) {
      return call("delphi_PLMoveMedia", [String(ident), 0, String(ident), offset]);
    },
    shuffle: function () { return ask("delphi_RandomPlaylist", [], "delphiMsg_PlaylistRandomized") !== null; },
    loadPlaylist: function (file) { return ask("delphi_PLLoadPlaylist", [file, 0], "delphiMsg_playlistLoaded"); },
    savePlaylist: function (file) { return ask("delphi_PLSavePlaylist", [file], "delphiMsg_playlistSaved"); },
    played: function (ident) { if (parseInt(ident, 10) > 0) call("delphi_MBPlayMedia", [parseInt(ident, 10)]); },
    directory: function (folder, fileType) {
      return document(ask("delphi_SYGetDirectoryFiles", [folder, fileType || ""], "delphi_MsgSYGetDirectoryFiles")).rows;
    },
    // Everything of a kind ("Audio", "Video", "Picture") out of the library.
    clearKind: function (mediaKind) {
      return ask("delphi_MBClear" + mediaKind, [], "delphiMsg_MB" + mediaKind + "Cleared") !== null;
    },
    // mediaKind: "Audio", "Video" or "Picture"; subfolders included, progress to the page.
    scan: function (mediaKind, folder) {
      return ask("delphi_MBAdd" + mediaKind, [folder, "1", "1"], "delphiMsg_MB" + mediaKind + "Added") !== null;
    }
  };

  var system = {
    registry: function (root, key, value) {
      var f = fields(ask("delphi_REGetRegisterValue", [root, key, value], "delphiMsg_REGetRegisterValue"));
      return f.length ? f[0] : "";
    },
    volume: function () {
      var v = parseInt(ask("delphi_CtrlGetVolumeMaster", [], "delphiMsg_CtrlVolumeMaster"), 10);
      return isNaN(v) ? null : v;
    },
    // A value written where the settings keep it: true when it was.
    setRegistry: function (root, key, value, type, data) {
      return ask("delphi_RESetRegisterValue", [root, key, value, type, String(data)], "delphiMsg_RESetRegisterValue") === "0";
    },
    screenSaver: function () { return ask("delphi_SYGetScreenSaveActive", [], "delphiMsg_SYGetScreenSaveActive") === "1"; },
    setScreenSaver: function (on) { return call("delphi_SYSetScreenSaveActive", [on ? "1" : "0"]); },
    setVolume: function (v) { return call("delphi_CtrlVolumeMaster", [v]); },
    setMute: function (on) { return call("delphi_CtrlVolumeMasterMute", [on ? 1 : 0]); },
    openPages: function () {
      var found = ask("delphi_NAGotoOpenInternet", [], "delphiMsg_NAGotoOpenInternet");
      return found === "1";
    },
    keyboard: function () { return call("delphi_NAVToggleKeyboard"); },
    quit: function () { return call("delphi_QuitNavigator"); },
    // What plays, for the desktop's media controls: status "Playing", "Paused" or "Stopped", times in
    // milliseconds, `track` this page's own name for it, `can` 1 next, 2 previous, 4 seek.
    nowPlaying: function (status, title, artist, album, length, position, track, art, can) {
      return call("delphi_SYNowPlaying", [status, title, artist, album, length, position, track, art, can]);
    },
    closed: function () { return call("delphi_ApplicationClosed"); }
  };

  // The CD drives and the navigator's CD player. A drive is named "E:".
  var cd = {
    drives: function () { return fields(ask("delphi_SYGetCDLetter", [], "delphiMsg_SYGetCDLetter")); },
    // The drives' volume names in the same order, empty for a drive without a disc.
    labels: function () { return fields(ask("delphi_SYGetCDVolume", [], "delphiMsg_SYGetCDVolume")); },
    // The disc read into the navigator's removable-media library; false when it could not be.
    read: function (drive) { return ask("delphi_MBCdParsing", [drive, 0], "delphiMsg_MBCdParsing") !== null; },
    types: function (drive) { return fields(ask("delphi_MBGetCDMediaType", [drive], "delphiMsg_MBCDMediaType")); },
    tracks: function (drive) {
      var count = library.configure("", "AUDIOCD");
      if (count === 0) return [];
      return document(ask("delphi_MBLoadFolderData", [count, "0", drive, "", "", "", 0],
                          "delphiMsg_MBFolderDataLoaded")).rows;
    },
    playTrack: function (n) { return call("delphi_CdAPlayTrack", [n]); },
    pause: function () { return call("delphi_cdAPause"); },
    stop: function () { return call("delphi_CdAStop"); },
    seek: function (ms) { return call("delphi_CdASetCurrentPosition", [ms]); }
  };

  return {
    answered: answered, mediaUrl: mediaUrl, playableUrl: playableUrl, fileText: fileText,
    library: library, system: system, cd: cd
  };
})();
