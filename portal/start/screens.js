"use strict";

// The screens, and the way between them. Each screen is one history entry of this document, so the
// navigator's Back goes back a screen and the music plays on.
var router = (function () {
  var screens = {};
  var main = document.getElementById("screen");
  var overlay = document.getElementById("overlay");
  var crumbs = document.getElementById("crumbs");
  var current = { name: "", params: {}, screen: null };

  function define(name, screen) { screens[name] = screen; }

  function focusIndexOf(e) {
    var all = main.querySelectorAll(".focusable");
    return Array.prototype.indexOf.call(all, e);
  }

  function show(name, params, saved, again) {
    var screen = screens[name] || screens.home;
    if (current.screen && current.screen.leave) current.screen.leave();
    if (!again) ui.screenChanged();
    current = { name: name, params: params || {}, screen: screen };
    document.body.className = name;
    screen.paged = null;
    main.textContent = "";
    crumbs.textContent = screen.title ? screen.title(current.params) : "";
    // Back is on the screen itself: the navigator's Back key only works while web pages are open.
    var backButton = null;
    if (name !== "home" && !screen.fullScreen) {
      var bar = ui.el("div", "bar");
      backButton = ui.button(T.back, back);
      backButton.classList.add("back");
      bar.appendChild(backButton);
      main.appendChild(bar);
    }
    screen.render(main, current.params, saved || {});
    var all = main.querySelectorAll(".focusable");
    var index = saved && saved.focus >= 0 && saved.focus < all.length ? saved.focus : -1;
    // An element that names itself is found again by its name: buttons may have come before it since.
    var named = saved && saved.focusKey ? Array.prototype.find.call(all, function (e) {
      return e.vlmKey === saved.focusKey;
    }) : null;
    if (named) ui.highlight.set(named);
    else if (index >= 0) ui.highlight.set(all[index]);
    else if (!ui.highlight.get() || !(main.contains(ui.highlight.get()) || overlay.contains(ui.highlight.get()))) {
      ui.highlight.set(all[all.length > 1 && all[0] === backButton ? 1 : 0]);
    }
  }

  // What to come back to: the lit element and the screen's own place (a list's page).
  function saveOf(screen) {
    if (!screen) return {};
    if (screen.paged) return screen.paged.save();
    return screen.save ? screen.save() : {};
  }

  function remember() {
    var saved = saveOf(current.screen);
    saved.focus = focusIndexOf(ui.highlight.get());
    saved.focusKey = ui.highlight.get() ? ui.highlight.get().vlmKey : undefined;
    history.replaceState({ name: current.name, params: current.params, saved: saved }, "", location.hash || "#home");
  }

  function go(name, params) {
    remember();
    history.pushState({ name: name, params: params || {} }, "", "#" + name);
    ui.highlight.set(null);
    show(name, params);
  }

  // The same screen drawn again (its list changed), keeping the highlight where it was; `anew` draws it
  // as when first shown (what it showed before is gone).
  function refresh(anew) {
    var saved = anew === true ? {} : saveOf(current.screen);
    if (anew !== true) saved.focus = focusIndexOf(ui.highlight.get());
    ui.highlight.set(null);
    show(current.name, current.params, saved, true);
  }

  // Another form of the same screen in place of this one (no new step back), the highlight kept.
  function replace(name, params) {
    var focus = focusIndexOf(ui.highlight.get());
    history.replaceState({ name: name, params: params }, "", "#" + name);
    ui.highlight.set(null);
    show(name, params, { focus: focus }, name === current.name);
  }

  function back() { history.back(); }

  // The screen shown follows what changed under it (what plays), when it shows any of that.
  function update() {
    if (current.screen && current.screen.update) current.screen.update();
  }

  window.addEventListener("popstate", function (event) {
    var state = event.state || { name: "home", params: {} };
    ui.highlight.set(null);
    show(state.name, state.params, state.saved);
  });

  // The remote's Back, which the navigator gives its pages as the Back key of any web page: one screen
  // back, full-screen video and slideshow included; at home there is nothing behind.
  document.addEventListener("keydown", function (event) {
    if (event.key !== "BrowserBack") return;
    event.preventDefault();
    ui.keyPressed();
    // A question on the screen takes Back as its "no".
    if (current.screen && current.screen.back && current.screen.back()) return;
    if (current.name && current.name !== "home") back();
  });

  // The web pages opened behind this one, with their tabs and banner.
  function toTabs() {
    if (!nav.library.available()) {
      ui.say(T.noNavigator);
      return;
    }
    if (!nav.system.openPages()) ui.say(T.noPages);
  }

  function move(dir) {
    ui.keyPressed();
    var screen = current.screen;
    if (screen && screen.before && screen.before(dir)) return;
    if (screen && screen.paged && screen.paged.before(dir)) return;
    if (ui.highlight.move(dir)) return;
    // Past the top nothing happens: web pages opened earlier stay out of the way until the person asks
    // for them ("Open pages", or the banner), so nobody lands in a tab they forgot or never opened.
    if (screen && screen.edge) screen.edge(dir);
  }

  function action() {
    ui.keyPressed();
    var screen = current.screen;
    if (screen && screen.action && screen.action()) return;
    ui.highlight.activate();
  }

  function start() {
    var name = "home";
    history.replaceState({ name: name, params: {} }, "", "#home");
    show(name, {});
  }

  return {
    define: define, go: go, back: back, refresh: refresh, replace: replace, update: update, move: move,
    action: action, toTabs: toTabs,
    start: start, current: function () { return current; }
  };
})();

// A page of a library list drawn into `container` (a grid of `columns`, or rows when 1): the arrows
// past its first or last line bring the page before or after.
function PagedView(container, pager, columns, build, label) {
  this.container = container;
  this.pager = pager;
  this.columns = columns;
  this.build = build;
  this.label = label;
}
PagedView.prototype.render = function (focusRow, part) {
  var self = this;
  this.container.textContent = "";
  this.pager.rows.forEach(function (row, i) {
    var item = self.build(row, i);
    item.vlmIndex = i;
    Array.prototype.forEach.call(item.classList.contains("focusable") ? [item] : item.querySelectorAll(".focusable"),
                                 function (f, n) {
                                   f.vlmIndex = i;
                                   f.vlmPart = n;
                                 });
    self.container.appendChild(item);
  });
  if (this.label) this.label.textContent = this.pager.label();
  if (focusRow !== undefined && focusRow >= 0) {
    var parts = Array.prototype.filter.call(this.container.querySelectorAll(".focusable"), function (f) {
      return f.vlmIndex === focusRow;
    });
    if (parts.length) ui.highlight.set(parts[Math.min(part || 0, parts.length - 1)]);
  }
};
PagedView.prototype.before = function (dir) {
  var e = ui.highlight.get();
  if (!e || !this.container.contains(e) || e.vlmIndex === undefined) return false;
  var n = this.pager.rows.length;
  var grid = this.columns > 1;
  var row = Math.floor(e.vlmIndex / this.columns);
  var column = e.vlmIndex % this.columns;
  var lastRow = Math.floor((n - 1) / this.columns);
  var first = -1;
  if ((dir === "up" && row === 0) || (dir === "left" && grid && e.vlmIndex === 0)) {
    if (!this.pager.hasPrevious()) return dir === "left";
    first = this.pager.previous();
  } else if ((dir === "down" && row === lastRow) || (dir === "right" && grid && e.vlmIndex === n - 1)) {
    if (!this.pager.hasNext()) return dir === "right";
    first = this.pager.next();
  } else if (grid && ((dir === "left" && column === 0) || (dir === "right" && column === this.columns - 1))) {
    // The ends of a row hold the highlight: the nearest thing beyond would be a button of the bar
    // above, and the next OK would do what it does by mistake.
    return true;
  } else {
    return false;
  }
  if (first < 0) return false;
  // Up and Down keep the column, on the line of the first row not shown before.
  if (grid && (dir === "up" || dir === "down")) {
    first = Math.min(this.pager.rows.length - 1, Math.floor(first / this.columns) * this.columns + column);
  }
  this.render(first, e.vlmPart);
  return true;
};
// The first time the screen is shown, the highlight starts on the list rather than on the buttons.
PagedView.prototype.lightFirst = function (saved) {
  var first = this.container.querySelector(".focusable");
  if (saved.focus === undefined && first) ui.highlight.set(first);
};
PagedView.prototype.save = function () {
  return { key: this.pager.rows.length ? this.pager.rows[0].IDENT : "0", start: this.pager.start };
};
// Back at the page that was shown (from its first row).
PagedView.prototype.restore = function (saved) {
  if (!saved || !saved.key || saved.key === "0") return this.pager.first();
  var d = this.pager.load(saved.key, 0);
  if (!d.rows.length) return this.pager.first();
  this.pager.rows = d.rows;
  this.pager.total = d.total;
  this.pager.start = saved.start || 1;
  return this.pager;
};

var ICONS = {
  settings: '<svg viewBox="0 0 48 48"><path d="M8 14h20M36 14h4M8 34h4M20 34h20"/><circle cx="32" cy="14" r="4"/><circle cx="16" cy="34" r="4"/><path d="M8 24h10M26 24h14"/><circle cx="22" cy="24" r="4"/></svg>',
  music: '<svg viewBox="0 0 48 48"><path d="M18 35V11l20-5v24"/><circle cx="13" cy="35" r="5"/><circle cx="33" cy="30" r="5"/></svg>',
  video: '<svg viewBox="0 0 48 48"><rect x="5" y="13" width="28" height="22" rx="3"/><path d="M33 21l10-6v18l-10-6z"/></svg>',
  pictures: '<svg viewBox="0 0 48 48"><rect x="5" y="9" width="38" height="30" rx="4"/><circle cx="17" cy="19" r="3.5"/><path d="M7 35l11-11 8 8 5-5 10 10"/></svg>',
  playlist: '<svg viewBox="0 0 48 48"><path d="M7 12h26M7 22h26M7 32h16"/><path d="M31 30v10l9-5z"/></svg>',
  playing: '<svg viewBox="0 0 48 48"><circle cx="24" cy="24" r="18"/><path d="M20 16v16l12-8z"/></svg>',
  internet: '<svg viewBox="0 0 48 48"><circle cx="24" cy="24" r="18"/><ellipse cx="24" cy="24" rx="8" ry="18"/><path d="M6 24h36M9 15h30M9 33h30"/></svg>',
  previous: '<svg viewBox="0 0 48 48"><path d="M12 10v28M38 10L16 24l22 14z"/></svg>',
  rewind: '<svg viewBox="0 0 48 48"><path d="M24 12L6 24l18 12zM42 12L24 24l18 12z"/></svg>',
  pause: '<svg viewBox="0 0 48 48"><path d="M16 10v28M32 10v28"/></svg>',
  play: '<svg viewBox="0 0 48 48"><path d="M14 8v32l26-16z"/></svg>',
  forward: '<svg viewBox="0 0 48 48"><path d="M24 12l18 12-18 12zM6 12l18 12L6 36z"/></svg>',
  next: '<svg viewBox="0 0 48 48"><path d="M36 10v28M10 10l22 14-22 14z"/></svg>',
  stop: '<svg viewBox="0 0 48 48"><rect x="12" y="12" width="24" height="24" rx="2"/></svg>',
  cd: '<svg viewBox="0 0 48 48"><circle cx="24" cy="24" r="18"/><circle cx="24" cy="24" r="5"/><path d="M24 10a14 14 0 0 1 14 14"/></svg>',
  radio: '<svg viewBox="0 0 48 48"><rect x="6" y="18" width="36" height="22" rx="3"/><path d="M12 18L34 7"/><circle cx="32" cy="29" r="5"/><path d="M12 25h10M12 31h10"/></svg>'
};

var MUSIC_VIEWS = [
  { view: "ARTIST", text: function () { return T.artists; } },
  { view: "ALBUM", text: function () { return T.albums; } },
  { view: "GENRE", text: function () { return T.genres; } },
  { view: "FOLDER", text: function () { return T.folders; } }
];
var SHELL_FOLDERS = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
var PAGE_SIZE = 20;
var ROWS_PER_PAGE = 10;

function card(name, sub, action) {
  var c = ui.focusable(ui.el("div", "card"), action);
  c.appendChild(ui.el("div", "name", name));
  if (sub) c.appendChild(ui.el("div", "sub", sub));
  return c;
}

// Covers: the thumbnail the navigator makes of a title (the picture it carries, else its folder's
// cover). An album's or artist's is its first title's; they are looked up after the screen is drawn,
// one card at a time, so that a page of the grid shows at once.
var covers = (function () {
  var known = {}, queue = [], timer = null;
  function ofFile(file) { return file ? nav.mediaUrl(file) + "?thumbnail" : null; }
  function firstTitle(dataKey, ident) {
    var rows = nav.library.folder(dataKey, "AUDIOFILE", 1, "", dataKey, ident, "TITLE", 0).rows;
    return rows.length ? rows[0].FILENAME : null;
  }
  // Put on the card only once it has loaded: a title without a picture leaves the card as it was.
  function show(c, url) {
    var img = ui.el("img", "cover");
    img.alt = "";
    img.addEventListener("load", function () {
      c.insertBefore(img, c.firstChild);
      c.classList.add("covered");
    });
    img.src = url;
  }
  function next() {
    timer = null;
    var job = queue.shift();
    if (!job) return;
    if (job.card.isConnected) {
      var key = job.dataKey + ":" + job.ident;
      if (!(key in known)) known[key] = ofFile(firstTitle(job.dataKey, job.ident));
      if (known[key]) show(job.card, known[key]);
    }
    if (queue.length) timer = setTimeout(next, 0);
  }
  return {
    ofFile: ofFile,
    // The card, with the cover of the album or artist (dataKey "ALBUM" or "ARTIST") to come.
    add: function (c, dataKey, ident) {
      queue.push({ card: c, dataKey: dataKey, ident: ident });
      if (!timer) timer = setTimeout(next, 0);
      return c;
    },
    // After the library changed (a scan, an emptying), covers are looked up again.
    forget: function () { known = {}; }
  };
})();

// The screen's buttons, beside Back.
function heading(main, buttons) {
  var bar = main.querySelector(".bar");
  if (!bar) {
    bar = ui.el("div", "bar");
    main.appendChild(bar);
  }
  buttons.forEach(function (b) { bar.appendChild(b); });
  return bar;
}

// A library list a page at a time, as a grid of cards or as rows, with its page label; `saved` brings
// back the page last shown.
var GRID = { className: "grid", size: PAGE_SIZE, columns: 5 };
var ROWS = { className: "rows", size: ROWS_PER_PAGE, columns: 1 };
function libraryList(shape, main, screen, load, make, saved) {
  var list = ui.el("div", shape.className);
  var label = ui.el("div", "pages");
  main.appendChild(list);
  main.appendChild(label);
  var view = new PagedView(list, new ui.Pager(shape.size, load), shape.columns, make, label);
  view.restore(saved);
  view.render();
  screen.paged = view;
  return view;
}

function emptyState(main, message, buttons) {
  var box = ui.el("div", "empty");
  box.appendChild(ui.el("div", "message", message));
  if (buttons && buttons.length) box.appendChild(ui.bar(buttons));
  main.appendChild(box);
  return box;
}

// Playing from the library: the play list becomes the selection, and the chosen title starts.
function playSelection(dataKey, parent, mediaIdent) {
  nav.library.clearPlaylist();
  nav.library.sendToPlaylist(dataKey, parent);
  player.reload();
  if (!player.entries().length) return;
  if (mediaIdent) player.playMedia(mediaIdent);
  else player.playAt(0);
}

function addSelection(dataKey, parent) {
  var added = nav.library.sendToPlaylist(dataKey, parent);
  player.reload();
  ui.say(T.added(added));
}

function folderOf(path) {
  var p = String(path || "").replace(/\//g, "\\");
  return p.length > 3 && p.charAt(p.length - 1) === "\\" ? p.slice(0, -1) : p;
}

// Scanning a folder into the library: the percentages come as the navigator sends them.
var scanner = (function () {
  var bar = null;
  function progress(percent) {
    var p = parseInt(percent, 10);
    if (bar && !isNaN(p)) bar.style.width = Math.max(0, Math.min(100, p)) + "%";
  }
  function run(kind, folder, done) {
    var main = document.getElementById("screen");
    main.textContent = "";
    var box = emptyState(main, T.scanning(folder));
    var track = ui.el("div", "progress");
    bar = ui.el("div");
    track.appendChild(bar);
    box.appendChild(track);
    ui.say(T.scanning(folder));
    // The scan holds the navigator until it ends: let the message show first.
    setTimeout(function () {
      var ok = nav.library.scan(kind, folderOf(folder));
      covers.forget();
      progress(100);
      bar = null;
      // A folder searched is one of the library's: Settings lists it, and "Search now" searches it again.
      if (ok) settings.addFolder(kind, folderOf(folder));
      if (!ok) ui.say(T.scanFailed, true);
      else if (kind === "Audio") ui.say(T.scanned(nav.library.configure("ALBUM", "AUDIOFILE")));
      else ui.say(T.scannedFolders(nav.library.configure("DIRECTORY", kind === "Video" ? "VIDEOFILE" : "PICTUREFILE")));
      done();
    }, 60);
  }
  return { run: run, progress: progress };
})();

// The user's own folder for a kind of media, as Windows names it for the account.
var shellFoldersAsked = false;
function userFolder(valueName) {
  // The navigator fills in the account's folders the first time its places are listed.
  if (!shellFoldersAsked) {
    nav.library.directory("DESKTOP", "");
    shellFoldersAsked = true;
  }
  return nav.system.registry("HKEY_CURRENT_USER", SHELL_FOLDERS, valueName);
}

var MEDIA_KINDS = {
  Audio: { folder: "My Music", empty: function () { return T.emptyMusic; }, filter: "MUSIC" },
  Video: { folder: "My Video", empty: function () { return T.emptyVideos; }, filter: "VIDEO" },
  Picture: { folder: "My Pictures", empty: function () { return T.emptyPictures; }, filter: "PICTURE" }
};

// What an empty part of the library offers: the account's folder for it, or any other.
function offerScan(main, kind, message) {
  var folder = userFolder(MEDIA_KINDS[kind].folder);
  var buttons = [];
  if (folder) {
    buttons.push(ui.button(T.scanFolder(folder), function () {
      scanner.run(kind, folder, function () { router.refresh(); });
    }));
  }
  buttons.push(ui.button(T.chooseFolder, function () {
    router.go("chooser", { purpose: "scan", kind: kind, path: folder || "DESKTOP" });
  }));
  emptyState(main, message, buttons);
}

router.define("home", {
  render: function (main) {
    var tiles = ui.el("div", "tiles");
    [
      { text: T.music, icon: ICONS.music, accent: "#ff7a59", go: "music" },
      { text: T.videos, icon: ICONS.video, accent: "#5aa9ff", go: "videos" },
      { text: T.pictures, icon: ICONS.pictures, accent: "#7bd88f", go: "pictures" },
      { text: T.playlist, icon: ICONS.playlist, accent: "#c792ea", go: "playlist" },
      { text: T.nowPlaying, icon: ICONS.playing, accent: "#ffcb6b", go: "nowPlaying" },
      { text: T.cdAudio, icon: ICONS.cd, accent: "#f78c6c", go: "cd" },
      { text: T.radio, icon: ICONS.radio, accent: "#82aaff", go: "radio" },
      { text: T.internet, icon: ICONS.internet, accent: "#4dd0e1", go: "internet" },
      { text: T.settings, icon: ICONS.settings, accent: "#b0bec5", go: "settings" }
    ].forEach(function (t) {
      var tile = ui.focusable(ui.el("div", "tile"), function () { router.go(t.go, {}); });
      tile.style.setProperty("--accent", t.accent);
      tile.setAttribute("data-name", t.text);
      var icon = ui.el("div", "icon");
      icon.innerHTML = t.icon;
      tile.appendChild(icon);
      tile.appendChild(ui.el("div", "label", t.text));
      tiles.appendChild(tile);
    });
    main.appendChild(tiles);
    // First start: nothing in the library yet, so the person's music folder is offered at once.
    if (nav.library.available() && nav.library.configure("ALBUM", "AUDIOFILE") === 0) {
      var folder = userFolder("My Music");
      if (folder) {
        var offer = ui.el("div", "bar");
        offer.style.justifyContent = "center";
        offer.appendChild(ui.el("div", "button", T.firstStart));
        offer.lastChild.style.background = "transparent";
        offer.appendChild(ui.button(T.scanFolder(folder), function () {
          scanner.run("Audio", folder, function () { router.go("music", { view: "ALBUM" }); });
        }));
        main.appendChild(offer);
      }
    }
  }
});

router.define("music", {
  title: function () { return T.music; },
  render: function (main, params, saved) {
    var self = this;
    var view = params.view || "ARTIST";
    heading(main, MUSIC_VIEWS.map(function (v) {
      var b = ui.button(v.text(), function () {
        if (v.view === "FOLDER") router.go("musicFolder", { path: userFolder("My Music") || "DESKTOP" });
        else router.replace("music", { view: v.view });
      });
      if (v.view === view) b.classList.add("chosen");
      return b;
    }));
    if (nav.library.configure(view, "AUDIOFILE") === 0) {
      offerScan(main, "Audio", T.emptyMusic);
      return;
    }
    var list = libraryList(GRID, main, self, function (anchor, offset) {
      return nav.library.parents(view, "AUDIOFILE", PAGE_SIZE, anchor, offset, "");
    }, function (row) {
      if (view === "ALBUM") {
        return covers.add(card(libraryName(row.ALBUMNAME), "", function () {
          router.go("album", { id: row.IDENT, name: row.ALBUMNAME });
        }), "ALBUM", row.IDENT);
      }
      if (view === "GENRE") {
        return card(libraryName(row.GENRENAME), "", function () {
          router.go("genre", { id: row.IDENT, name: row.GENRENAME });
        });
      }
      return covers.add(card(libraryName(row.ARTISTNAME), "", function () {
        router.go("artist", { id: row.IDENT, name: row.ARTISTNAME });
      }), "ARTIST", row.IDENT);
    }, saved);
    // The first time, the highlight starts on the list rather than on the view buttons.
    list.lightFirst(saved);
  }
});

function selectionScreen(dataKey, listOf) {
  return {
    title: function (params) { return T.music + " › " + libraryName(params.name); },
    render: function (main, params, saved) {
      heading(main, [
        ui.button(T.playAll, function () { playSelection(dataKey, params.id); }, ICONS.play),
        ui.button(T.addToList, function () { addSelection(dataKey, params.id); })
      ]);
      listOf(main, this, params, saved);
      this.update = function () { markPlaying(main); };
      this.update();
    },
    leave: function () { this.update = null; }
  };
}

router.define("artist", selectionScreen("ARTIST", function (main, screen, params, saved) {
  libraryList(GRID, main, screen, function (anchor, offset) {
    return nav.library.folder("ARTIST", "AUDIOFILE", PAGE_SIZE, anchor, "ARTIST", params.id, "ALBUM", offset);
  }, function (row) {
    return covers.add(card(libraryName(row.ALBUM), ui.mediaTime(row.DURATION), function () {
      router.go("album", { id: row.ALBUMIDENT || row.IDENT, name: row.ALBUM });
    }), "ALBUM", row.ALBUMIDENT || row.IDENT);
  }, saved);
}));

router.define("genre", selectionScreen("GENRE", function (main, screen, params, saved) {
  libraryList(GRID, main, screen, function (anchor, offset) {
    return nav.library.folder("GENRE", "AUDIOFILE", PAGE_SIZE, anchor, "GENRE", params.id, "ARTIST", offset);
  }, function (row) {
    return card(libraryName(row.ARTIST), "", function () {
      router.go("artist", { id: row.ARTISTIDENT || row.IDENT, name: row.ARTIST });
    });
  }, saved);
}));

// `playing(entry)` answers whether the row is the title the player is on.
function titleLine(row, number, play, add, playing) {
  var line = ui.el("div", "line");
  var r = ui.focusable(ui.el("div", "row"), play);
  r.appendChild(ui.el("span", "number", number));
  r.appendChild(ui.el("span", "name", row.TITLE || ""));
  r.appendChild(ui.el("span", "sub", libraryName(row.ARTIST)));
  r.appendChild(ui.el("span", "time", ui.mediaTime(row.DURATION)));
  r.vlmPlaying = playing;
  line.appendChild(r);
  if (add) line.appendChild(ui.focusable(ui.el("div", "small", "+"), add));
  return line;
}

// The title playing marked among the rows shown, as the player moves on.
function markPlaying(main) {
  var entry = player.current();
  Array.prototype.forEach.call(main.querySelectorAll(".row"), function (r) {
    if (r.vlmPlaying) r.classList.toggle("current", !!entry && r.vlmPlaying(entry));
  });
}

router.define("album", selectionScreen("ALBUM", function (main, screen, params, saved) {
  var list = libraryList(ROWS, main, screen, function (anchor, offset) {
    return nav.library.folder("ALBUM", "AUDIOFILE", ROWS_PER_PAGE, anchor, "ALBUM", params.id, "TITLE", offset);
  }, function (row) {
    return titleLine(row, row.TRACKNUMBER, function () {
      playSelection("ALBUM", params.id, row.IDENT);
    }, function () {
      if (nav.library.addMedia(row.IDENT) > 0) ui.say(T.added(1));
      player.reload();
    }, function (entry) { return entry.MEDIAIDENT === row.IDENT; });
  }, saved);
  list.lightFirst(saved);
}));

// A path as the person reads it, in one form whatever form it came in: "C:\\Musique", a place by name.
function shownPath(path) {
  var p = String(path || "");
  var place = T.places[p.toUpperCase()];
  return place || folderOf(p);
}

// What a folder listing shows: not the hidden entries (".cache", ".config"), which no one chose.
function visibleEntries(rows) {
  return rows.filter(function (row) { return String(row.FILENAME || "").charAt(0) !== "."; });
}

// Folders of the disk, as the navigator lists them: the music of a folder plays in its order.
function parentOf(path) {
  var p = String(path).replace(/\\/g, "/");
  if (/^[A-Za-z]:\/?$/.test(p)) return "WORKPLACE";
  if (p.toUpperCase() === "WORKPLACE" || p.toUpperCase() === "MYDOCUMENT") return "DESKTOP";
  p = p.replace(/\/$/, "");
  var slash = p.lastIndexOf("/");
  return slash <= 2 ? p.substring(0, 3) : p.substring(0, slash);
}

function entryName(row) {
  if (row.DRIVENAME !== undefined) {
    return row.DRIVENAME.toUpperCase() + ":" + (row.VOLUMENAME ? " " + row.VOLUMENAME : "");
  }
  return row.FILENAME || row.COMPLETENAME || "";
}

function isFolderEntry(row) {
  return row.DRIVENAME !== undefined || row.FILETYPE === "DIRECTORY" || row.FILETYPE === "WORKPLACE" ||
         row.FILETYPE === "MYDOCUMENT";
}

// A folder listing drawn a page at a time from the whole listing (the navigator sends it whole).
function directoryGrid(main, screen, rows, makeCard, saved) {
  return libraryList(GRID, main, screen, pagesOf(rows), makeCard, saved);
}

// A list held whole, read a page at a time as the navigator's are: each row keyed by its place, its
// own key kept as ROWIDENT.
function pagesOf(rows) {
  var all = rows.map(function (row, i) {
    var copy = Object.assign({}, row);
    copy.ROWIDENT = row.IDENT;
    copy.IDENT = String(i + 1);
    copy.PREVIOUS = i > 0 ? String(i) : "";
    copy.NEXT = i + 1 < rows.length ? String(i + 2) : "";
    return copy;
  });
  return function (anchor, offset) {
    var start = anchor === "0" ? 0 : Math.max(0, parseInt(anchor, 10) - 1 + offset);
    start = Math.max(0, Math.min(start, all.length - PAGE_SIZE));
    return { total: all.length, rows: all.slice(start, start + PAGE_SIZE) };
  };
}

router.define("musicFolder", {
  title: function (params) { return T.music + " › " + shownPath(params.path); },
  render: function (main, params, saved) {
    var rows = visibleEntries(nav.library.directory(params.path, "MUSIC"));
    var up = parentOf(params.path);
    var buttons = [ui.button(T.parentFolder, function () { router.go("musicFolder", { path: up }); })];
    // Only a real folder can be added, not the list of drives or places.
    if (/^[A-Za-z]:/.test(params.path)) {
      buttons.push(ui.button(T.addThisFolder, function () {
        scanner.run("Audio", params.path, function () { router.refresh(); });
      }));
    }
    heading(main, buttons);
    if (!rows.length) {
      emptyState(main, T.emptyFolder);
      return;
    }
    var files = rows.filter(function (r) { return !isFolderEntry(r); });
    directoryGrid(main, this, rows, function (row) {
      if (isFolderEntry(row)) {
        return card(entryName(row), "", function () { router.go("musicFolder", { path: row.COMPLETENAME }); });
      }
      return card(row.FILENAME, "", function () {
        nav.library.clearPlaylist();
        var chosen = 0;
        files.forEach(function (f) {
          var ident = nav.library.addFile(f.COMPLETENAME.replace(/\//g, "\\"), f.FILENAME);
          if (f.COMPLETENAME === row.COMPLETENAME) chosen = ident;
        });
        player.reload();
        if (!player.playEntry(chosen)) player.playAt(0);
      });
    }, saved);
  }
});

router.define("playlist", {
  title: function () { return T.playlist; },
  render: function (main, params, saved) {
    var self = this;
    heading(main, [
      ui.button(T.play, function () { player.reload(); player.playAt(0); }, ICONS.play),
      ui.button(T.shuffle, function () {
        nav.library.shuffle();
        player.reload();
        ui.say(T.shuffled);
        router.refresh();
      }),
      ui.button(T.clear, function () {
        player.stop();
        nav.library.clearPlaylist();
        player.reload();
        ui.say(T.cleared);
        router.refresh();
      }),
      ui.button(T.load, function () { router.go("chooser", { purpose: "load", path: "DESKTOP" }); }),
      ui.button(T.save, function () { router.go("chooser", { purpose: "save", path: "DESKTOP" }); })
    ]);
    if (nav.library.configure("", "PLAYLIST") === 0) {
      emptyState(main, T.emptyList);
      return;
    }
    libraryList(ROWS, main, self, function (anchor, offset) {
      return nav.library.folder("", "PLAYLIST", ROWS_PER_PAGE, anchor, "", "", "", offset);
    }, function (row) {
      var line = titleLine(row, row.MEDIAINDEX, function () {
        player.reload();
        player.playEntry(row.IDENT);
        router.refresh();
      }, null, function (entry) { return entry.IDENT === row.IDENT; });
      var playing = player.current();
      var changed = function () {
        player.reload();
        router.refresh();
      };
      line.appendChild(ui.focusable(ui.el("div", "small", "\u25B2"), function () {
        nav.library.moveEntry(row.IDENT, -2);
        changed();
      }));
      line.appendChild(ui.focusable(ui.el("div", "small", "\u25BC"), function () {
        nav.library.moveEntry(row.IDENT, 1);
        changed();
      }));
      line.appendChild(ui.focusable(ui.el("div", "small", "\u2715"), function () {
        if (playing && playing.IDENT === row.IDENT) player.next();
        nav.library.removeEntry(row.IDENT);
        changed();
      }));
      return line;
    }, saved);
    this.update = function () { markPlaying(main); };
    this.update();
  },
  leave: function () { this.update = null; }
});

router.define("nowPlaying", {
  title: function () { return T.nowPlaying; },
  render: function (main) {
    var box = ui.el("div", "playing");
    var cover = ui.el("img", "cover");
    cover.alt = "";
    cover.hidden = true;
    cover.addEventListener("error", function () { cover.hidden = true; });
    cover.addEventListener("load", function () { cover.hidden = false; });
    box.appendChild(cover);
    var title = ui.el("div", "title");
    var artist = ui.el("div", "artist");
    var album = ui.el("div", "album");
    var track = ui.el("div", "progress");
    var fill = ui.el("div");
    track.appendChild(fill);
    var times = ui.el("div", "times");
    var elapsed = ui.el("span");
    var total = ui.el("span");
    times.appendChild(elapsed);
    times.appendChild(total);
    [title, artist, album, track, times].forEach(function (e) { box.appendChild(e); });
    var toggle = ui.button(T.pause, function () { player.togglePause(); }, ICONS.pause);
    box.appendChild(ui.bar([
      ui.button(T.previous, function () { player.previous(); }, ICONS.previous),
      ui.button(T.rewind, function () { player.rewind(); }, ICONS.rewind),
      toggle,
      ui.button(T.forward, function () { player.forward(); }, ICONS.forward),
      ui.button(T.next, function () { player.next(); }, ICONS.next)
    ]));
    main.appendChild(box);
    ui.highlight.set(toggle);
    var audio = player.audio;
    this.update = function () {
      var entry = player.current();
      title.textContent = entry ? player.name(entry) : T.nothingPlaying;
      var coverUrl = entry ? covers.ofFile(entry.FILENAME) : null;
      if (coverUrl !== cover.vlmUrl) {
        cover.vlmUrl = coverUrl;
        cover.hidden = true;
        if (coverUrl) cover.src = coverUrl;
        else cover.removeAttribute("src");
      }
      artist.textContent = entry ? libraryName(entry.ARTIST) : "";
      album.textContent = entry ? libraryName(entry.ALBUM) : "";
      var d = entry ? audio.duration : NaN;
      elapsed.textContent = entry ? ui.time(audio.currentTime) : "";
      total.textContent = entry ? ui.time(d) : "";
      fill.style.width = entry && isFinite(d) && d > 0 ? (audio.currentTime / d * 100).toFixed(2) + "%" : "0";
      toggle.lastChild.textContent = entry && !audio.paused ? T.pause : T.play;
    };
    this.update();
  },
  leave: function () { this.update = null; }
});

// The library's videos, or with `disc` those of the disc read last (the removable set).
function videoKind(params) { return params.disc ? "VIDEOFILECD" : "VIDEOFILE"; }

router.define("videos", {
  title: function (params) { return T.videos + (params.disc ? " › " + T.disc : ""); },
  render: function (main, params, saved) {
    if (nav.library.configure("DIRECTORY", videoKind(params)) === 0) {
      if (params.disc) emptyState(main, T.emptyDisc);
      else offerScan(main, "Video", T.emptyVideos);
      return;
    }
    libraryList(GRID, main, this, function (anchor, offset) {
      return nav.library.parents("DIRECTORY", videoKind(params), PAGE_SIZE, anchor, offset, "");
    }, function (row) {
      return card(row.DIRECTORY, row.DATE, function () {
        router.go("videoFolder", { id: row.IDENT, name: row.DIRECTORY, disc: params.disc });
      });
    }, saved);
  }
});

router.define("videoFolder", {
  title: function (params) { return T.videos + " › " + params.name; },
  render: function (main, params, saved) {
    libraryList(GRID, main, this, function (anchor, offset) {
      return nav.library.folder("DIRECTORY", videoKind(params), PAGE_SIZE, anchor, "DIRECTORY", params.id, "", offset);
    }, function (row) {
      var name = row.TITLE || row.FILENAME.substring(row.FILENAME.lastIndexOf("/") + 1);
      return card(name, ui.mediaTime(row.DURATION), function () {
        router.go("video", { path: row.FILENAME, name: name });
      });
    }, saved);
  }
});

router.define("video", {
  fullScreen: true,
  title: function (params) { return params.name; },
  render: function (main, params) {
    player.video.open(params.path, params.name, function () { router.back(); });
  },
  action: function () { return player.video.answer("ok") || player.video.command("toggle"); },
  back: function () { return player.video.answer("back"); },
  before: function (dir) {
    if (player.video.asking()) return player.video.answer(dir);
    if (dir === "left") return player.video.command("rewind");
    if (dir === "right") return player.video.command("forward");
    // Up or Down leave the video, as Back would.
    router.back();
    return true;
  },
  leave: function () { player.video.close(); }
});

router.define("pictures", {
  title: function () { return T.pictures; },
  render: function (main, params, saved) {
    if (nav.library.configure("DIRECTORY", "PICTUREFILE") === 0) {
      offerScan(main, "Picture", T.emptyPictures);
      return;
    }
    libraryList(GRID, main, this, function (anchor, offset) {
      return nav.library.parents("DIRECTORY", "PICTUREFILE", PAGE_SIZE, anchor, offset, "");
    }, function (row) {
      return card(row.DIRECTORY, row.DATE, function () {
        router.go("pictureFolder", { id: row.IDENT, name: row.DIRECTORY });
      });
    }, saved);
  }
});

function pictureName(row) { return row.FILENAME.substring(row.FILENAME.lastIndexOf("/") + 1); }

// A folder's pictures, whole, in the order a person numbers them ("Plage_3" before "Plage_15"): the
// library sorts names letter by letter. Read once for the folder and its full-screen pictures.
var pictureFolderRows = { id: null, rows: [] };
function picturesOf(id, again) {
  if (again || pictureFolderRows.id !== id) {
    var query = function (nb) {
      return nav.library.folder("DIRECTORY", "PICTUREFILE", nb, "0", "DIRECTORY", id, "", 0);
    };
    var total = query(1).total;
    var rows = total > 0 ? query(total).rows : [];
    rows.sort(function (a, b) { return ui.naturalCompare(pictureName(a), pictureName(b)); });
    pictureFolderRows = { id: id, rows: rows };
  }
  return pictureFolderRows.rows;
}

router.define("pictureFolder", {
  title: function (params) { return T.pictures + " › " + params.name; },
  render: function (main, params, saved) {
    heading(main, [ui.button(T.slideshow, function () {
      router.go("picture", { id: params.id, name: params.name, ident: "0", slideshow: true });
    }, ICONS.play)]);
    var list = libraryList(GRID, main, this, pagesOf(picturesOf(params.id, !saved.key)), function (row) {
      var c = ui.focusable(ui.el("div", "card picture"), function () {
        router.go("picture", { id: params.id, name: params.name, ident: row.ROWIDENT, slideshow: false });
      });
      var img = ui.el("img");
      img.loading = "lazy";
      img.alt = "";
      img.addEventListener("error", function () {
        img.remove();
        c.classList.add("broken");
        c.insertBefore(ui.el("div", "sub", T.unreadable), c.firstChild);
      });
      img.src = nav.mediaUrl(row.FILENAME) + "?thumbnail";
      c.appendChild(img);
      c.appendChild(ui.el("div", "name", pictureName(row)));
      return c;
    }, saved);
    list.lightFirst(saved);
  }
});

// One picture over the whole screen; Left and Right walk the folder, OK starts or stops the slideshow.
var SLIDESHOW_MS = 4000;
router.define("picture", {
  fullScreen: true,
  title: function (params) { return params.name; },
  render: function (main, params) {
    var self = this;
    var overlay = document.getElementById("overlay");
    var rows = picturesOf(params.id);
    var at = Math.max(0, rows.findIndex(function (row) { return row.IDENT === params.ident; }));
    var img = ui.el("img");
    var broken = ui.el("div", "broken");
    var caption = ui.el("div", "caption");
    broken.hidden = true;
    overlay.textContent = "";
    overlay.appendChild(img);
    overlay.appendChild(broken);
    overlay.appendChild(caption);
    overlay.hidden = false;
    var asked = 0;
    // The picture and its name change together: the next one is read and decoded aside, then put in
    // place of the one shown, so a large picture never sits under the name of the next. One that cannot
    // be shown says so over the screen (the status line is under it).
    function shown(row, next) {
      if (next !== img) overlay.replaceChild(next, img);
      img = next;
      img.hidden = false;
      broken.hidden = true;
      caption.textContent = pictureName(row);
      self.shown = row.IDENT;
    }
    function failed(row) {
      img.hidden = true;
      broken.textContent = T.brokenPicture(pictureName(row));
      broken.hidden = false;
      caption.textContent = pictureName(row);
      self.shown = row.IDENT;
    }
    function show() {
      var row = rows[at];
      if (!row) return;
      var ask = ++asked;
      var next = ui.el("img");
      next.addEventListener("error", function () { if (ask === asked) failed(row); });
      next.src = nav.mediaUrl(row.FILENAME);
      // The first has nothing to wait behind.
      if (!img.getAttribute("src")) shown(row, next);
      next.decode().then(function () { if (ask === asked) shown(row, next); }, function () {
        if (ask === asked) failed(row);
      });
    }
    this.step = function (forward) {
      if (!rows.length) return false;
      if (forward) at = at + 1 < rows.length ? at + 1 : 0;  // the slideshow starts again from the first
      else if (at > 0) at--;
      else return false;
      show();
      return true;
    };
    this.slideshow = function (on) {
      clearInterval(self.timer);
      self.timer = on ? setInterval(function () { self.step(true); }, SLIDESHOW_MS) : null;
    };
    show();
    this.slideshow(!!params.slideshow);
  },
  action: function () {
    this.slideshow(!this.timer);
    return true;
  },
  before: function (dir) {
    if (dir === "left" || dir === "right") {
      this.step(dir === "right");
      return true;
    }
    router.back();  // Up or Down leave the picture, as Back would
    return true;
  },
  leave: function () {
    this.slideshow(false);
    var overlay = document.getElementById("overlay");
    overlay.textContent = "";
    overlay.hidden = true;
  }
});

// Choosing a folder or a play-list file with the remote.
router.define("chooser", {
  title: function (params) {
    return (params.purpose === "load" ? T.chooseList : params.purpose === "save" ? T.chooseSaveFolder
            : T.folderList[params.kind] || "") +
           " › " + shownPath(params.path);
  },
  render: function (main, params, saved) {
    var filter = params.purpose === "scan" || params.purpose === "settings" ? MEDIA_KINDS[params.kind].filter
                                                                            : "PLAYLIST_FILE";
    var rows = visibleEntries(nav.library.directory(params.path, filter));
    var up = parentOf(params.path);
    var here = /^[A-Za-z]:/.test(params.path);
    // Each folder opened is a step back; the steps taken are counted to leave them all at once.
    var depth = params.depth || 0;
    var open = function (path) { router.go("chooser", Object.assign({}, params, { path: path, depth: depth + 1 })); };
    var leave = function () { history.go(-1 - depth); };
    var buttons = [ui.button(T.parentFolder, function () { open(up); })];
    if (here && params.purpose === "settings") {
      // Added, the folder is searched at once: its titles are in the library when Settings shows it.
      buttons.push(ui.button(T.addThisFolder, function () {
        settings.addFolder(params.kind, folderOf(params.path));
        scanner.run(params.kind, params.path, leave);
      }));
    }
    if (here && params.purpose === "scan") {
      buttons.push(ui.button(T.addThisFolder, function () {
        // Back to the screen that offered the search, drawn anew with what was found.
        scanner.run(params.kind, params.path, leave);
      }));
    }
    if (here && params.purpose === "save") {
      buttons.push(ui.button(T.saveHere, function () {
        var now = new Date();
        var two = function (n) { return String(n).padStart(2, "0"); };
        var name = T.listFileName + " " + now.getFullYear() + "-" + two(now.getMonth() + 1) + "-" + two(now.getDate()) + " " +
                   two(now.getHours()) + "h" + two(now.getMinutes()) + ".m3u";
        var file = folderOf(params.path) + "\\" + name;
        var answer = nav.library.savePlaylist(file.replace("\\\\", "\\"));
        if (answer === "0") ui.say(T.saved(name));
        else ui.say(T.listFailed, true);
        leave();
      }));
    }
    heading(main, buttons);
    if (!rows.length) {
      emptyState(main, T.emptyFolder);
      return;
    }
    var list = directoryGrid(main, this, rows, function (row) {
      if (isFolderEntry(row)) return card(entryName(row), "", function () { open(row.COMPLETENAME); });
      return card(row.FILENAME, "", function () {
        if (params.purpose !== "load") return;
        var answer = nav.library.loadPlaylist(row.COMPLETENAME.replace(/\//g, "\\"));
        player.reload();
        if (answer === "0") ui.say(T.loaded);
        else ui.say(T.listFailed, true);
        leave();
      });
    }, saved);
    list.lightFirst(saved);
  }
});

// The settings pages and the options dialog share, kept in the registry through the page interface so
// that both always agree: the media folders, the navigation switches, the language, the text size;
// with the library's upkeep, the sound and the screen saver beside them.
var settings = (function () {
  var USER = "HKEY_CURRENT_USER", MACHINE = "HKEY_LOCAL_MACHINE";
  var NAVIGATOR = "\\Software\\Velmo.tv\\Navigator", NAVIG = NAVIGATOR + "\\Navig", FOLDERS = NAVIGATOR + "\\folder";
  var FOLDER_VALUES = { Audio: "MusicPath", Video: "VideoPath", Picture: "PicturePath" };
  var TYPE_VALUES = { Audio: "Extension_mp3", Video: "Extension_video", Picture: "Extension_picture" };
  // Types offered with one OK each, beside those the list already holds.
  var COMMON_TYPES = {
    Audio: ["mp3", "flac", "ogg", "oga", "opus", "m4a", "aac", "wav", "wma"],
    Video: ["avi", "mpeg", "mpg", "mpe", "mp4", "m4v", "mkv", "webm", "mov", "ts", "vob"],
    Picture: ["jpeg", "jpg", "bmp", "png", "gif", "webp"]
  };

  function folders(kind) {
    var seen = {};
    return nav.system.registry(USER, FOLDERS, FOLDER_VALUES[kind]).split(";").filter(function (f) {
      var key = f.toLowerCase();
      if (!f.trim() || seen[key]) return false;
      seen[key] = true;
      return true;
    });
  }
  function saveFolders(kind, list) {
    if (!nav.system.setRegistry(USER, FOLDERS, FOLDER_VALUES[kind], "REG_SZ", list.join(";"))) ui.say(T.settingFailed, true);
  }
  // The folder rule of the options dialog: a list entry ends with "\\"; a drive letter alone is its root.
  function entry(folder) {
    var f = String(folder);
    if (/^[A-Za-z]$/.test(f)) return f + ":\\";
    return /[:\\]$/.test(f) ? f : f + "\\";
  }
  function addFolder(kind, folder) {
    var list = folders(kind), e = entry(folder);
    if (list.some(function (f) { return f.toLowerCase() === e.toLowerCase(); })) return;
    list.push(e);
    saveFolders(kind, list);
  }
  function removeFolder(kind, folder) {
    saveFolders(kind, folders(kind).filter(function (f) { return f !== folder; }));
  }
  // A kind's file types as the program reads them: "*.Mp3", ".mp3" and "mp3" are one type.
  function types(kind) {
    var seen = {};
    return nav.system.registry(USER, FOLDERS, TYPE_VALUES[kind]).split(";").map(function (t) {
      return t.trim().replace(/^\*/, "").replace(/^\./, "").toLowerCase();
    }).filter(function (t) {
      if (!t || seen[t]) return false;
      seen[t] = true;
      return true;
    });
  }
  function offeredTypes(kind) {
    var list = COMMON_TYPES[kind].slice();
    types(kind).forEach(function (t) { if (list.indexOf(t) < 0) list.push(t); });
    return list;
  }
  function setTypes(kind, list) {
    if (!nav.system.setRegistry(USER, FOLDERS, TYPE_VALUES[kind], "REG_SZ", list.join(";"))) {
      ui.say(T.settingFailed, true);
      return false;
    }
    return true;
  }
  // A blank list would mean the program's own: the last type stays.
  function toggleType(kind, type) {
    var list = types(kind), at = list.indexOf(type);
    if (at < 0) return setTypes(kind, list.concat([type]));
    if (list.length === 1) {
      ui.say(T.lastType, true);
      return false;
    }
    list.splice(at, 1);
    return setTypes(kind, list);
  }
  function addType(kind, typed) {
    var type = String(typed).trim().replace(/^\*?\./, "").toLowerCase();
    if (!/^[a-z0-9]{1,10}$/.test(type)) return false;
    var list = types(kind);
    return list.indexOf(type) >= 0 || setTypes(kind, list.concat([type]));
  }
  function flag(key, value) { return nav.system.registry(USER, key, value) === "1"; }
  function setFlag(key, value, on) {
    if (!nav.system.setRegistry(USER, key, value, "REG_DWORD", on ? 1 : 0)) ui.say(T.settingFailed, true);
  }
  // "langue" 1 is English, anything else French.
  function english() { return nav.system.registry(MACHINE, NAVIGATOR, "langue") === "1"; }
  // What stays drawn across screens speaks the new language too.
  function useLanguage(toEnglish) {
    T = toEnglish ? vlmTexts.en : vlmTexts.fr;
    document.documentElement.lang = toEnglish ? "en" : "fr";
    document.getElementById("gotoBanner").textContent = T.banner;
    document.getElementById("toggleBanner").textContent = T.toggleBanner;
    var mark = document.getElementById("muteMark");
    if (mark) ui.showMuted(!mark.hidden);
  }
  function setLanguage(toEnglish) {
    if (!nav.system.setRegistry(MACHINE, NAVIGATOR, "langue", "REG_SZ", toEnglish ? "1" : "5")) {
      ui.say(T.settingFailed, true);
      return;
    }
    useLanguage(toEnglish);
  }
  function fontZoom() {
    var z = parseInt(nav.system.registry(USER, NAVIG, "FontZoom"), 10);
    return isNaN(z) ? 2 : Math.max(0, Math.min(4, z));
  }

  // Every folder of every kind, one after the other, with the scan's progress.
  function scanAll(done) {
    var queue = [];
    ["Audio", "Video", "Picture"].forEach(function (kind) {
      folders(kind).forEach(function (f) { queue.push({ kind: kind, folder: f }); });
    });
    if (!queue.length) {
      ui.say(T.nothingToScan);
      return;
    }
    (function next() {
      var job = queue.shift();
      if (!job) return done();
      scanner.run(job.kind, job.folder, next);
    })();
  }

  return {
    folders: folders, addFolder: addFolder, removeFolder: removeFolder, flag: flag, setFlag: setFlag,
    types: types, offeredTypes: offeredTypes, toggleType: toggleType, addType: addType,
    english: english, useLanguage: useLanguage, setLanguage: setLanguage, fontZoom: fontZoom, scanAll: scanAll,
    NAVIG: NAVIG
  };
})();

// How long a first OK on an emptying button waits for the second.
var EMPTY_CONFIRM_MS = 5000;

router.define("settings", {
  title: function () { return T.settings; },
  render: function (main) {
    var box = ui.el("div", "setting-rows");
    // `hint`: a line under the choices saying what the setting does, when its name does not.
    function row(label, buttons, hint) {
      var line = ui.el("div", "row");
      line.appendChild(ui.el("div", "label", label));
      var choices = ui.el("div", "choices");
      buttons.forEach(function (b) { choices.appendChild(b); });
      line.appendChild(choices);
      if (hint) line.appendChild(ui.el("div", "hint", hint));
      box.appendChild(line);
    }
    function choice(text, chosen, action) {
      var b = ui.button(text, action);
      if (chosen) b.classList.add("chosen");
      return b;
    }
    ["Audio", "Video", "Picture"].forEach(function (kind) {
      var buttons = settings.folders(kind).map(function (f) {
        return ui.button(T.removeFolder(f), function () { settings.removeFolder(kind, f); router.refresh(); });
      });
      var add = ui.button(T.addFolder, function () {
        router.go("chooser", { purpose: "settings", kind: kind, path: userFolder(MEDIA_KINDS[kind].folder) || "DESKTOP" });
      });
      add.vlmKey = "add" + kind;
      buttons.push(add);
      row(T.folderList[kind], buttons);
    });
    ["Audio", "Video", "Picture"].forEach(function (kind) {
      var listed = settings.types(kind);
      var buttons = settings.offeredTypes(kind).map(function (t) {
        var b = choice(t, listed.indexOf(t) >= 0, function () {
          if (settings.toggleType(kind, t)) b.classList.toggle("chosen");
        });
        return b;
      });
      buttons.push(ui.button(T.otherType, function () { router.go("typeAddress", { purpose: "fileType", kind: kind }); }));
      row(T.fileTypes[kind], buttons);
    });
    // Emptying asks for a second OK on the same button, soon after and without the highlight leaving
    // it: an OK much later, or after going elsewhere and back, asks again.
    var armed = null;
    var disarm = function () {
      if (!armed) return;
      clearTimeout(armed.timer);
      armed.observer.disconnect();
      armed.button.textContent = T.emptyKind[armed.kind];
      armed = null;
    };
    row(T.libraryWord, [ui.button(T.scanNow, function () {
      settings.scanAll(function () { router.refresh(); });
    })].concat(["Audio", "Video", "Picture"].map(function (kind) {
      var b = ui.button(T.emptyKind[kind], function () {
        if (!armed || armed.kind !== kind) {
          disarm();
          b.textContent = T.pressAgain;
          var observer = new MutationObserver(function () { if (!b.classList.contains("focus")) disarm(); });
          observer.observe(b, { attributes: true, attributeFilter: ["class"] });
          armed = { kind: kind, button: b, observer: observer, timer: setTimeout(disarm, EMPTY_CONFIRM_MS) };
          return;
        }
        disarm();
        var emptied = nav.library.clearKind(kind);
        ui.say(emptied ? T.emptied : T.settingFailed, !emptied);
      });
      return b;
    })));
    var english = settings.english();
    row(T.language, [
      choice(T.french, !english, function () { settings.setLanguage(false); router.refresh(); }),
      choice(T.english, english, function () { settings.setLanguage(true); router.refresh(); })
    ]);
    // Only the options dialog reads FocusActive (its box of the same name): nothing in the navigator
    // changes with it, at the next start or ever, so it says so rather than promise an effect.
    [["focusOption", "FocusActive", T.focusOptionHint], ["hotKeys", "HotKeyActive"]].forEach(function (o) {
      var on = settings.flag(settings.NAVIG, o[1]);
      var set = function (value) {
        settings.setFlag(settings.NAVIG, o[1], value);
        router.refresh();
        if (!o[2]) ui.say(T.atNextStart);
      };
      row(T[o[0]], [
        choice(T.yes, on, function () { set(true); }),
        choice(T.no, !on, function () { set(false); })
      ], o[2]);
    });
    row(T.sound, [
      ui.button(T.volumeDown, function () { vlmHome.changeVolume(-5); }),
      ui.button(T.volumeUp, function () { vlmHome.changeVolume(5); }),
      ui.button(T.muteToggle, function () { vlmHome.toggleMute(); })
    ]);
    var saver = nav.system.screenSaver(), zoom = settings.fontZoom();
    row(T.screenSaver, [
      choice(T.yes, saver, function () { nav.system.setScreenSaver(true); router.refresh(); }),
      choice(T.no, !saver, function () { nav.system.setScreenSaver(false); router.refresh(); })
    ]);
    function zoomTo(next) {
      if (!nav.system.setRegistry("HKEY_CURRENT_USER", settings.NAVIG, "FontZoom", "REG_DWORD", next)) {
        ui.say(T.settingFailed, true);
        return;
      }
      router.refresh();
      ui.say(T.atNextStart);
    }
    row(T.textSize(zoom), [
      ui.button("A\u2212", function () { zoomTo(Math.max(0, zoom - 1)); }),
      ui.button("A+", function () { zoomTo(Math.min(4, zoom + 1)); })
    ]);
    main.appendChild(box);
  }
});
