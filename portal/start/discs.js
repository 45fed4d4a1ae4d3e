"use strict";

// The audio CD, the radio and the web: the screens that reach outside the library.

// The disc in a drive, played by the navigator's CD player. The navigator reports the player's state
// and, once a second while it plays, the position; the screen keeps the track it asked for.
var cd = (function () {
  var state = "2";
  var track = 0;          // the track asked for last, 1 and up; 0 before any
  var tracks = [];        // the disc's rows, as the library gives them
  var position = null;    // {lengthMs, elapsedMs, length, elapsed} of the track playing
  var watch = null;

  // What shows the CD is the screen, when it is the one up.
  function changed() { router.update(); }

  function playTrack(n) {
    if (n < 1 || n > tracks.length) return false;
    if (player.active()) player.stop();
    radio.stop();
    track = n;
    position = null;
    ui.say(T.cdAudio + " \u2014 " + T.track(n), false, "cd");
    nav.cd.playTrack(n);
    changed();
    return true;
  }

  // The navigator plays one track at a time: at the end of one, the next begins, as on any player.
  function stateChanged(code) {
    var ended = code === "2" && state === "1" && position && position.lengthMs - position.elapsedMs < 2500;
    state = code;
    changed();
    if (ended && !playTrack(track + 1)) {
      track = 0;
      position = null;
      changed();
    }
  }

  function positionChanged(text) {
    var parts = String(text || "").split("\u00B7");
    if (parts.length !== 4) return;
    position = {
      length: parts[0], elapsed: parts[1], lengthMs: parseInt(parts[2], 10) || 0,
      elapsedMs: parseInt(parts[3], 10) || 0
    };
    if (state !== "1") state = "1";
    changed();
  }

  function togglePause() {
    if (!track) return playTrack(1);
    nav.cd.pause();
    return true;
  }

  // A track asked for is stopped too: the player may not have said yet that it plays.
  function stop() {
    if (state !== "2" || track) nav.cd.stop();
    state = "2";
    track = 0;
    position = null;
    ui.unsay("cd");
    changed();
  }

  // The remote's player keys on the disc; null for a key the disc has no use for.
  function key(name) {
    if (!tracks.length) return null;
    if (name === "play") {
      if (state === "3") nav.cd.pause();
      else if (state !== "1" && !track) {
        var lit = ui.highlight.get();
        playTrack(lit && lit.vlmTrack ? lit.vlmTrack : 1);
      }
      return true;
    }
    if (name === "pause") {
      if (!track && state === "2") {
        ui.say(T.cdStopped);
        return false;
      }
      nav.cd.pause();
      return true;
    }
    if (name === "stop") {
      stop();
      return true;
    }
    if (name === "next") return next();
    if (name === "previous") return previous();
    if (name === "forward" || name === "rewind") return seek(name === "forward" ? CD_SEEK_SECONDS : -CD_SEEK_SECONDS);
    return null;
  }

  function next() { return playTrack((track || 0) + 1); }
  function previous() { return playTrack(Math.max(1, (track || 1) - 1)); }

  // Seconds forward (or back, when negative) in the track playing.
  function seek(seconds) {
    if (state !== "1" || !position) return false;
    var to = Math.max(0, Math.min(position.lengthMs - 1000, position.elapsedMs + seconds * 1000));
    nav.cd.seek(to);
    position.elapsedMs = to;
    changed();
    return true;
  }

  // While the screen shows, the drive is looked at every two seconds: a disc taken out or put in
  // changes the screen at once.
  function watchDrive(drive, label, gone) {
    unwatch();
    watch = setInterval(function () {
      var now = labelOf(drive);
      if (now === label) return;
      if (label && (state !== "2" || track)) stop();
      tracks = [];
      unwatch();
      gone();
    }, 2000);
  }
  function unwatch() {
    if (watch) clearInterval(watch);
    watch = null;
  }

  function labelOf(drive) {
    var letters = nav.cd.drives();
    var labels = nav.cd.labels();
    var i = letters.indexOf(drive);
    return i >= 0 && i < labels.length ? labels[i] : null;
  }

  return {
    state: function () { return state; }, track: function () { return track; },
    position: function () { return position; }, tracks: function () { return tracks; },
    setTracks: function (rows) {
      tracks = rows;
      if (track > rows.length) stop();
    },
    playTrack: playTrack, togglePause: togglePause, stop: stop, seek: seek, key: key,
    next: next, previous: previous,
    stateChanged: stateChanged, positionChanged: positionChanged, labelOf: labelOf,
    watchDrive: watchDrive, unwatch: unwatch
  };
})();

var CD_SEEK_SECONDS = 10;

// A drive the computer shows (its root is there) holds a disc: one without a name could not be read.
function discIn(drive) {
  var letter = String(drive).charAt(0).toLowerCase();
  return nav.library.directory("WORKPLACE", "").some(function (row) {
    return String(row.DRIVENAME || "").toLowerCase() === letter;
  });
}

router.define("cd", {
  title: function (params) { return T.cdAudio + (params.drive ? " " + params.drive : ""); },
  render: function (main, params) {
    var self = this;
    var letters = nav.cd.drives();
    if (!letters.length) {
      emptyState(main, nav.library.available() ? T.noCdDrive : T.noNavigator);
      return;
    }
    var drive = letters.indexOf(params.drive) >= 0 ? params.drive : letters[0];
    var label = cd.labelOf(drive);
    var others = letters.filter(function (l) { return l !== drive; }).map(function (l) {
      return ui.button(T.otherDrive(l), function () { router.replace("cd", { drive: l }); });
    });
    heading(main, others);
    cd.watchDrive(drive, label, function () {
      delete params.read;
      router.refresh(true);
    });
    if (!label) {
      emptyState(main, discIn(drive) ? T.discUnreadable(drive) : T.noDisc(drive));
      return;
    }
    // Reading the disc holds the navigator a moment: the message shows first.
    var reading = emptyState(main, T.readingDisc(drive, label));
    if (!params.read) {
      setTimeout(function () {
        if (router.current().screen !== self || !document.contains(reading)) return;
        var read = nav.cd.read(drive);
        params.read = true;
        if (!read) ui.say(T.discUnreadable(drive), true);
        router.refresh(true);
      }, 60);
      return;
    }
    main.removeChild(reading);
    var types = nav.cd.types(drive);
    if (types.indexOf("AudioCD") < 0) {
      var dvd = types.indexOf("VideoFileDVD") >= 0;
      var open = [];
      if (types.indexOf("VideoFileWMedia") >= 0) {
        open.push(ui.button(T.discVideos, function () { router.go("videos", { disc: true }); }, ICONS.video));
      }
      if (types.indexOf("AudioFileWMedia") >= 0) {
        open.push(ui.button(T.discFiles, function () {
          router.go("musicFolder", { path: drive + "\\" });
        }, ICONS.music));
      }
      emptyState(main, dvd ? T.dvdNotPlayed(label) : T.dataDisc(label), open);
      return;
    }
    cd.setTracks(nav.cd.tracks(drive));
    main.appendChild(ui.el("div", "cd-title", T.discName(drive, label, cd.tracks().length)));
    var box = ui.el("div", "cd-player");
    var list = ui.el("div", "rows");
    var rows = cd.tracks().map(function (row, i) {
      var n = i + 1;
      var line = ui.focusable(ui.el("div", "row"), function () { cd.playTrack(n); });
      line.vlmTrack = n;
      line.appendChild(ui.el("div", "number", String(n)));
      line.appendChild(ui.el("div", "name", T.track(n)));
      line.appendChild(ui.el("div", "time", ui.mediaTime(row.DURATION)));
      list.appendChild(line);
      return line;
    });
    box.appendChild(list);
    var now = ui.el("div", "now");
    var what = ui.el("div", "what");
    var bar = ui.focusable(ui.el("div", "progress"), function () { cd.togglePause(); });
    bar.classList.add("seek");
    var fill = ui.el("div");
    bar.appendChild(fill);
    var times = ui.el("div", "times");
    now.appendChild(what);
    now.appendChild(bar);
    now.appendChild(times);
    var toggle = ui.button(T.play, function () { cd.togglePause(); }, ICONS.play);
    now.appendChild(ui.bar([
      ui.button(T.previous, function () { cd.previous(); }, ICONS.previous),
      toggle,
      ui.button(T.stop, function () { cd.stop(); }, ICONS.stop),
      ui.button(T.next, function () { cd.next(); }, ICONS.next)
    ]));
    box.appendChild(now);
    main.appendChild(box);
    this.bar = bar;
    this.update = function () {
      var n = cd.track(), p = cd.position(), s = cd.state();
      rows.forEach(function (r, i) { r.classList.toggle("current", i + 1 === n); });
      what.textContent = n ? T.track(n) + " \u2014 " + T.cdState[s] : T.cdStopped;
      times.textContent = p ? ui.time(p.elapsedMs / 1000) + " / " + ui.time(p.lengthMs / 1000) : "";
      fill.style.width = p && p.lengthMs > 0 ? (p.elapsedMs / p.lengthMs * 100).toFixed(2) + "%" : "0";
      toggle.lastChild.textContent = s === "1" ? T.pause : T.play;
      toggle.firstChild.outerHTML = s === "1" ? ICONS.pause : ICONS.play;
    };
    this.update();
    ui.highlight.set(cd.track() ? rows[cd.track() - 1] : rows[0]);
  },
  // On the position bar Left and Right move in the track.
  before: function (dir) {
    if (!this.bar || ui.highlight.get() !== this.bar || (dir !== "left" && dir !== "right")) return false;
    cd.seek(dir === "left" ? -CD_SEEK_SECONDS : CD_SEEK_SECONDS);
    return true;
  },
  leave: function () {
    this.update = null;
    this.bar = null;
    cd.unwatch();
  }
});

// Radio stations: the web addresses of the M3U and PLS lists in the user's music folder, and the ones
// added here by address, kept in the navigator's settings.
var radio = (function () {
  // The navigator makes its own key when a page first reads it; the stations are values of it.
  var KEY = "\\Software\\Velmo.tv\\Navigator";
  var MAX_ADDED = 50;
  var STALL_MS = 15000;
  var audio = new Audio();
  var playing = null;
  var waiting = null;

  function changed() { router.update(); }

  function isStream(address) { return /^https?:\/\/[^\s]+$/i.test(address); }

  // The stations of one list: M3U with its #EXTINF names, or PLS with its FileN and TitleN.
  function parse(text, pls) {
    var out = [];
    var name = "";
    var titles = {};
    String(text || "").replace(/^\uFEFF/, "").split(/\r?\n/).forEach(function (raw) {
      var line = raw.trim();
      if (pls) {
        var m = /^(File|Title)(\d+)=(.*)$/i.exec(line);
        if (!m) return;
        if (m[1].toLowerCase() === "title") titles[m[2]] = m[3].trim();
        else if (isStream(m[3].trim())) out.push({ n: m[2], url: m[3].trim() });
        return;
      }
      if (/^#EXTINF:/i.test(line)) name = line.substring(line.indexOf(",") + 1).trim();
      else if (line && line.charAt(0) !== "#") {
        if (isStream(line)) out.push({ name: name, url: line });
        name = "";
      }
    });
    return out.map(function (s) {
      return { name: (pls ? titles[s.n] : s.name) || hostOf(s.url), url: s.url };
    });
  }

  function hostOf(url) {
    var m = /^https?:\/\/([^\/?#]+)/i.exec(url);
    return m ? m[1] : url;
  }

  function added() {
    var out = [];
    for (var n = 1; n <= MAX_ADDED; n++) {
      var url = nav.system.registry("HKEY_CURRENT_USER", KEY, "RadioStation" + n);
      if (!url) break;
      out.push({ name: hostOf(url), url: url, added: n });
    }
    return out;
  }

  function stations() {
    var folder = userFolder("My Music");
    var found = [];
    if (folder) {
      nav.library.directory(folderOf(folder), "ANY").forEach(function (row) {
        var file = row.FILENAME || "";
        var ext = file.substring(file.lastIndexOf(".") + 1).toLowerCase();
        if (isFolderEntry(row) || (ext !== "m3u" && ext !== "pls")) return;
        found = found.concat(parse(nav.fileText(row.COMPLETENAME), ext === "pls"));
      });
    }
    return found.concat(added());
  }

  function add(url) {
    url = String(url || "").trim();
    if (!isStream(url)) return false;
    var list = added();
    if (list.some(function (s) { return s.url === url; })) return true;
    if (list.length >= MAX_ADDED) return false;
    return nav.system.setRegistry("HKEY_CURRENT_USER", KEY, "RadioStation" + (list.length + 1), "REG_SZ", url);
  }

  function remove(station) {
    var list = added().filter(function (s) { return s.url !== station.url; });
    var ok = true;
    for (var n = 1; n <= list.length + 1; n++) {
      ok = nav.system.setRegistry("HKEY_CURRENT_USER", KEY, "RadioStation" + n, "REG_SZ",
                                  n <= list.length ? list[n - 1].url : "") && ok;
    }
    return ok;
  }

  // A station that does not answer (no network, a dead address) is said, never waited for.
  function fail() {
    var station = playing;
    stop();
    if (station) ui.say(T.radioFailed(station.name), true);
  }
  function play(station) {
    if (player.active()) player.stop();
    if (cd.state() !== "2") cd.stop();
    stop();
    playing = station;
    audio.src = station.url;
    var started = audio.play();
    if (started && started.catch) started.catch(function () {});
    waiting = setTimeout(fail, STALL_MS);
    ui.say(T.radioTuning(station.name), false, "radio");
    changed();
  }
  function stop() {
    clearTimeout(waiting);
    waiting = null;
    if (!playing) return;
    playing = null;
    ui.unsay("radio");
    audio.pause();
    audio.removeAttribute("src");
    audio.load();
    changed();
  }
  audio.addEventListener("playing", function () {
    clearTimeout(waiting);
    waiting = null;
    if (playing) ui.say(T.radioOn(playing.name), false, "radio");
    changed();
  });
  audio.addEventListener("error", function () { if (playing) fail(); });
  audio.addEventListener("stalled", function () {
    if (playing && !waiting) waiting = setTimeout(fail, STALL_MS);
  });
  audio.addEventListener("ended", function () { if (playing) fail(); });
  // Music from the library, the radio and the CD do not play together.
  player.onChange(function () {
    if (!player.active() || player.audio.paused) return;
    if (playing) stop();
    if (cd.state() !== "2") cd.stop();
  });

  return {
    stations: stations, add: add, remove: remove, play: play, stop: stop, parse: parse, audio: audio,
    playing: function () { return playing; }
  };
})();

router.define("radio", {
  title: function () { return T.radio; },
  render: function (main, params, saved) {
    var stations = radio.stations();
    var current = radio.playing();
    heading(main, [
      ui.button(T.addStation, function () { router.go("typeAddress", { purpose: "radio" }); }),
      ui.button(T.stop, function () { radio.stop(); }, ICONS.stop),
      ui.button(T.next, function () {
        var now = radio.playing();
        var i = now ? stations.findIndex(function (s) { return s.url === now.url; }) : -1;
        if (stations.length) radio.play(stations[(i + 1) % stations.length]);
      }, ICONS.next)
    ]);
    if (!stations.length) {
      emptyState(main, T.noStations);
      return;
    }
    var list = ui.el("div", "rows");
    var lines = stations.slice(0, ROWS_PER_PAGE * 2).map(function (s) {
      var line = ui.el("div", "line");
      var row = ui.focusable(ui.el("div", "row"), function () { radio.play(s); });
      row.appendChild(ui.el("div", "name", s.name));
      row.appendChild(ui.el("div", "sub", s.url));
      row.vlmStation = s;
      line.appendChild(row);
      if (s.added) {
        line.appendChild(ui.focusable(ui.el("div", "small", "\u2715"), function () {
          if (!radio.remove(s)) ui.say(T.settingFailed, true);
          router.refresh();
        }));
      }
      list.appendChild(line);
      return row;
    });
    main.appendChild(list);
    this.update = function () {
      var now = radio.playing();
      lines.forEach(function (r) { r.classList.toggle("current", !!now && now.url === r.vlmStation.url); });
    };
    this.update();
    if (saved.focus === undefined) ui.highlight.set(lines[0]);
  },
  leave: function () { this.update = null; }
});

// Typing with the arrows and OK, for what the navigator's own keyboard cannot reach: a station's
// address, or a file type for the settings, stays in this page.
var KEYPAD_ROWS = ["abcdefghijklm", "nopqrstuvwxyz", "0123456789.:/", "-_~?=&%#+@!,;"];
var TYPING_PURPOSES = {
  radio: {
    title: function () { return T.addStation; }, start: "http://", confirm: function () { return T.confirmStation; },
    take: function (text) { return radio.add(text); }, bad: function () { return T.badStation; },
    done: function () { return T.stationAdded; }
  },
  fileType: {
    title: function () { return T.addType; }, start: "", confirm: function () { return T.confirmType; },
    take: function (text, params) { return settings.addType(params.kind, text); }, bad: function () { return T.badType; },
    done: function () { return T.typeAdded; }
  }
};
router.define("typeAddress", {
  title: function (params) { return (TYPING_PURPOSES[params && params.purpose] || TYPING_PURPOSES.radio).title(); },
  render: function (main, params, saved) {
    var self = this, purpose = TYPING_PURPOSES[params.purpose] || TYPING_PURPOSES.radio;
    this.text = saved.text !== undefined ? saved.text : purpose.start;
    var shown = ui.el("div", "typed", this.text);
    main.appendChild(shown);
    var pad = ui.el("div", "keypad");
    function edit(text) {
      self.text = text;
      shown.textContent = text;
    }
    KEYPAD_ROWS.forEach(function (chars) {
      pad.appendChild(ui.bar(chars.split("").map(function (c) {
        return ui.button(c, function () { edit(self.text + c); });
      })));
    });
    pad.appendChild(ui.bar([
      ui.button("\u232B", function () { edit(self.text.slice(0, -1)); }),
      ui.button(T.clearText, function () { edit(""); }),
      ui.button(purpose.confirm(), function () {
        if (!purpose.take(self.text, params)) {
          ui.say(purpose.bad(), true);
          return;
        }
        ui.say(purpose.done());
        router.back();
      })
    ]));
    main.appendChild(pad);
    if (saved.focus === undefined) ui.highlight.set(pad.querySelector(".focusable"));
  },
  save: function () { return { text: this.text }; }
});

// The web: the addresses typed before, the navigator's keyboard for a new one, and the pages open.
var TYPED_URLS = "\\Software\\Microsoft\\Internet Explorer\\TypedURLs";
function typedAddresses() {
  var out = [];
  for (var n = 1; n <= 25; n++) {
    var url = nav.system.registry("HKEY_CURRENT_USER", TYPED_URLS, "Url" + n);
    if (url) out.push(url);
  }
  return out;
}

// An address as a person typed it: without a scheme it is a web address, as in any address bar
// ("127.0.0.1:18201/page.html" included); script and the navigator's own media addresses are no pages.
function webAddress(typed) {
  var url = String(typed || "").replace(/[\t\r\n]/g, "").trim();
  if (!url) return null;
  var scheme = /^([a-z][a-z0-9+.-]*):(.*)$/i.exec(url);
  if (!scheme || /^\d+(\/|$)/.test(scheme[2])) return "http://" + url;
  var name = scheme[1].toLowerCase();
  return name === "javascript" || name === "vlm-media" ? null : url;
}

router.define("internet", {
  title: function () { return T.internet; },
  render: function (main, params, saved) {
    heading(main, [
      ui.button(T.typeAddress, function () { if (!nav.system.keyboard()) ui.say(T.noNavigator); }),
      ui.button(T.openPages, function () { router.toTabs(); })
    ]);
    var addresses = (nav.library.available() ? typedAddresses() : []).filter(webAddress);
    if (!addresses.length) {
      emptyState(main, T.noTypedAddress);
    } else {
      var list = ui.el("div", "rows");
      addresses.slice(0, ROWS_PER_PAGE).forEach(function (url) {
        var row = ui.focusable(ui.el("div", "row"), function () {
          // In a tab of its own: this page, and its music, stay.
          if (!window.open(webAddress(url), "_blank")) ui.say(T.noNavigator);
        });
        row.appendChild(ui.el("div", "name", url));
        list.appendChild(row);
      });
      main.appendChild(list);
    }
    main.appendChild(ui.el("div", "hint", T.internetHint));
    if (saved.focus === undefined && addresses.length) ui.highlight.set(main.querySelector(".rows .focusable"));
  }
});
