"use strict";

// Music plays in this one document, from the navigator's play list, while the person moves between
// screens. The list itself lives in the navigator; the player reads it again whenever it changes.
var player = (function () {
  var audio = document.getElementById("music");
  var entries = [];
  var index = -1;
  var listeners = [];
  var SKIP_SECONDS = 10;

  function changed() {
    listeners.forEach(function (f) { f(); });
  }

  function current() { return index >= 0 && index < entries.length ? entries[index] : null; }

  function reload() {
    var playing = current();
    entries = nav.library.playlist();
    index = -1;
    if (playing) {
      for (var i = 0; i < entries.length; i++) {
        if (entries[i].IDENT === playing.IDENT) index = i;
      }
    }
    changed();
  }

  function name(entry) {
    if (!entry) return "";
    if (entry.TITLE) return entry.TITLE;
    var file = entry.FILENAME || "";
    return file.substring(file.lastIndexOf("/") + 1);
  }

  function playAt(i) {
    if (i < 0 || i >= entries.length) {
      stop();
      return false;
    }
    index = i;
    var entry = entries[i];
    video.stop();
    var url = nav.playableUrl(entry.FILENAME);
    if (!url) {
      cannotPlay(entry);
      return false;
    }
    audio.src = url;
    var started = audio.play();
    if (started && started.catch) started.catch(function () {});
    ui.say(T.playing(name(entry)));
    changed();
    return true;
  }

  // Plays the entry of the list whose library record is `mediaIdent` (the first one when none is).
  function playMedia(mediaIdent) {
    for (var i = 0; i < entries.length; i++) {
      if (entries[i].MEDIAIDENT === String(mediaIdent)) return playAt(i);
    }
    return playAt(0);
  }

  function playEntry(ident) {
    for (var i = 0; i < entries.length; i++) {
      if (entries[i].IDENT === String(ident)) return playAt(i);
    }
    return false;
  }

  function stop() {
    audio.pause();
    audio.removeAttribute("src");
    audio.load();
    index = -1;
    changed();
  }

  function active() { return current() !== null; }

  // Answers whether something was playing (what comes next may be nothing, or fail).
  function next() {
    if (!active()) return false;
    if (index + 1 >= entries.length) stop();
    else playAt(index + 1);
    return true;
  }

  function previous() {
    if (!active()) return false;
    // Some way into a title, Previous starts it again, as on any player.
    if (audio.currentTime > 3 || index === 0) {
      audio.currentTime = 0;
      return true;
    }
    playAt(index - 1);
    return true;
  }

  function togglePause() {
    if (!active()) return false;
    if (audio.paused) audio.play().catch(function () {});
    else audio.pause();
    return true;
  }

  function resume() {
    if (!active()) return entries.length ? playAt(0) : false;
    audio.play().catch(function () {});
    return true;
  }

  function seek(step) {
    if (!active() || !isFinite(audio.duration)) return active();
    audio.currentTime = Math.max(0, Math.min(audio.duration - 0.5, audio.currentTime + step));
    return true;
  }

  // A title counts as played once half of it (or four minutes) has been heard. Not at its start: the
  // navigator saves the library to count it, which holds the page for a moment on a large library,
  // and the sound would wait for it.
  function countPlay() {
    var entry = current();
    if (!entry || entry.vlmCounted || !isFinite(audio.duration)) return;
    if (audio.currentTime >= Math.min(audio.duration / 2, 240)) {
      entry.vlmCounted = true;
      nav.library.played(entry.MEDIAIDENT);
    }
  }
  audio.addEventListener("playing", changed);
  audio.addEventListener("pause", changed);
  audio.addEventListener("timeupdate", function () {
    countPlay();
    changed();
  });
  audio.addEventListener("durationchange", changed);
  audio.addEventListener("ended", function () { next(); });
  // A missing or unreadable file: say so, and go on with the next title.
  function cannotPlay(entry) {
    var message = T.cannotPlay(name(entry));
    next();
    ui.say(message, true);
  }
  audio.addEventListener("error", function () {
    var entry = current();
    if (entry && audio.getAttribute("src")) cannotPlay(entry);
  });

  // Full-screen video, over every screen; the same keys drive it.
  var video = (function () {
    var overlay = document.getElementById("overlay");
    var element = null;
    var caption = null;
    var onClose = null;

    function open(path, title, closed) {
      if (active()) audio.pause();
      close();
      onClose = closed;
      element = document.createElement("video");
      var url = nav.playableUrl(path);
      if (url) element.src = url;
      else setTimeout(function () { ui.say(T.cannotPlay(title), true); }, 0);
      element.addEventListener("error", function () { ui.say(T.cannotPlay(title), true); });
      element.addEventListener("ended", function () { if (onClose) onClose(); });
      caption = ui.el("div", "caption", title);
      overlay.textContent = "";
      overlay.appendChild(element);
      overlay.appendChild(caption);
      overlay.hidden = false;
      element.play().catch(function () {});
    }
    function close() {
      if (!element) return;
      element.pause();
      element.removeAttribute("src");
      element.load();
      element = null;
      overlay.textContent = "";
      overlay.hidden = true;
    }
    function stop() {
      if (element && onClose) onClose();
      else close();
    }
    function playing() { return element !== null; }
    function command(name) {
      if (!element) return false;
      if (name === "play") element.play().catch(function () {});
      else if (name === "pause" || name === "toggle") {
        if (element.paused) element.play().catch(function () {});
        else element.pause();
      } else if (name === "forward" || name === "rewind") {
        if (isFinite(element.duration)) {
          var step = name === "forward" ? SKIP_SECONDS : -SKIP_SECONDS;
          element.currentTime = Math.max(0, Math.min(element.duration - 0.5, element.currentTime + step));
        }
      } else if (name === "stop") stop();
      else if (name === "info") caption.hidden = !caption.hidden;
      return true;
    }
    return { open: open, close: close, stop: stop, playing: playing, command: command };
  })();

  return {
    audio: audio, video: video, reload: reload, entries: function () { return entries; }, current: current,
    name: name, playAt: playAt, playMedia: playMedia, playEntry: playEntry,
    stop: stop, next: next, previous: previous, togglePause: togglePause, resume: resume, active: active,
    forward: function () { return seek(SKIP_SECONDS); }, rewind: function () { return seek(-SKIP_SECONDS); },
    onChange: function (f) { listeners.push(f); }
  };
})();
