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
    ui.say(T.playing(name(entry)), false, "playing");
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
    ui.unsay("playing");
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

  // Never quite to the end, which would end the title as a seek.
  function seekIn(media, seconds) {
    if (!isFinite(media.duration)) return false;
    media.currentTime = Math.max(0, Math.min(media.duration - 0.5, seconds));
    return true;
  }
  function seekTo(seconds) {
    if (active()) seekIn(audio, seconds);
    return active();
  }
  function seek(step) { return seekTo(audio.currentTime + step); }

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

  // Where each video was left, kept in the navigator's settings through the page interface: the last
  // few videos only, most recent first, one value each ("seconds|path").
  var resumes = (function () {
    var USER = "HKEY_CURRENT_USER", KEY = "\\Software\\Velmo.tv\\Navigator", MAX = 20;
    function all() {
      var out = [];
      for (var n = 1; n <= MAX; n++) {
        var v = nav.system.registry(USER, KEY, "VideoResume" + n);
        var bar = v.indexOf("|");
        if (!v) break;
        if (bar > 0) out.push({ at: parseInt(v.substring(0, bar), 10) || 0, path: v.substring(bar + 1) });
      }
      return out;
    }
    function write(list) {
      for (var n = 1; n <= MAX; n++) {
        var e = list[n - 1];
        nav.system.setRegistry(USER, KEY, "VideoResume" + n, "REG_SZ", e ? e.at + "|" + e.path : "");
        if (!e) break;
      }
    }
    function others(path) { return all().filter(function (e) { return e.path !== path; }); }
    return {
      at: function (path) {
        var e = all().find(function (x) { return x.path === path; });
        return e ? e.at : 0;
      },
      keep: function (path, seconds) { write([{ at: Math.floor(seconds), path: path }].concat(others(path)).slice(0, MAX)); },
      forget: function (path) {
        var list = all();
        if (list.some(function (e) { return e.path === path; })) write(others(path));
      }
    };
  })();
  // Not worth asking about the first seconds of a video, nor its last ones (its credits).
  var RESUME_FROM_SECONDS = 30;
  var RESUME_BEFORE_END_SECONDS = 30;

  // Full-screen video, over every screen; the same keys drive it. Paused, or with Info, its name and a
  // time bar show over it.
  var video = (function () {
    var overlay = document.getElementById("overlay");
    var element = null;
    var panel = null, caption = null, fill = null, times = null;
    var question = null;
    var details = false;
    var started = false;
    var file = "";
    var onClose = null;

    function drawPanel() {
      if (!element) return;
      var d = element.duration, t = element.currentTime;
      panel.hidden = !!question || !(details || element.paused);
      times.textContent = ui.time(t) + " / " + ui.time(d);
      fill.style.width = isFinite(d) && d > 0 ? (t / d * 100).toFixed(2) + "%" : "0";
    }

    function start(at) {
      if (question) question.remove();
      question = null;
      started = true;
      var play = function () {
        if (at > 0) element.currentTime = at;
        element.play().catch(function () {});
      };
      if (element.readyState >= 1 || !at) play();
      else element.addEventListener("loadedmetadata", play, { once: true });
      drawPanel();
    }

    // "Resume at 12:30?", answered with Left or Right and OK; Back is no.
    function ask(at) {
      question = ui.el("div", "question");
      question.appendChild(ui.el("div", "message", T.resumeAt(ui.time(at))));
      var yes = ui.button(T.resume, function () { start(at); }, ICONS.play);
      question.appendChild(ui.bar([yes, ui.button(T.fromStart, function () { start(0); })]));
      overlay.appendChild(question);
      ui.highlight.set(yes);
    }

    function open(path, title, closed) {
      if (active()) audio.pause();
      close();
      onClose = closed;
      file = path;
      started = false;
      details = false;
      element = document.createElement("video");
      var url = nav.playableUrl(path);
      if (url) element.src = url;
      else setTimeout(function () { ui.say(T.cannotPlay(title), true); }, 0);
      element.addEventListener("error", function () { ui.say(T.cannotPlay(title), true); });
      element.addEventListener("ended", function () {
        resumes.forget(file);
        started = false;
        if (onClose) onClose();
      });
      ["timeupdate", "pause", "play", "durationchange"].forEach(function (e) { element.addEventListener(e, drawPanel); });
      panel = ui.el("div", "caption");
      caption = ui.el("div", "title", title);
      var track = ui.el("div", "progress");
      fill = ui.el("div");
      track.appendChild(fill);
      times = ui.el("div", "times");
      panel.appendChild(caption);
      panel.appendChild(track);
      panel.appendChild(times);
      overlay.textContent = "";
      overlay.appendChild(element);
      overlay.appendChild(panel);
      overlay.hidden = false;
      var at = url ? resumes.at(path) : 0;
      if (at > 0) ask(at);
      else start(0);
    }
    function close() {
      if (!element) return;
      if (started) {
        var t = element.currentTime, d = element.duration;
        if (t >= RESUME_FROM_SECONDS && !(isFinite(d) && d - t < RESUME_BEFORE_END_SECONDS)) resumes.keep(file, t);
        else resumes.forget(file);
      }
      element.pause();
      element.removeAttribute("src");
      element.load();
      element = null;
      question = null;
      overlay.textContent = "";
      overlay.hidden = true;
    }
    function stop() {
      if (element && onClose) onClose();
      else close();
    }
    function playing() { return element !== null; }
    function state() {
      if (!element) return null;
      return { paused: element.paused, time: element.currentTime, duration: element.duration, title: caption.textContent,
               file: file };
    }
    function seekTo(seconds) {
      if (!element || question || !seekIn(element, seconds)) return false;
      drawPanel();
      return true;
    }
    function command(name) {
      if (!element) return false;
      if (question) {
        // Until the question is answered the video waits: Stop leaves, the other keys wait too.
        if (name === "stop") stop();
        return true;
      }
      if (name === "play") element.play().catch(function () {});
      else if (name === "pause" || name === "toggle") {
        if (element.paused) element.play().catch(function () {});
        else element.pause();
      } else if (name === "forward" || name === "rewind") {
        seekTo(element.currentTime + (name === "forward" ? SKIP_SECONDS : -SKIP_SECONDS));
      } else if (name === "stop") stop();
      else if (name === "info") details = !details;
      drawPanel();
      return true;
    }
    // The question's own keys: Left and Right choose, OK answers, Back says no.
    function asking() { return question !== null; }
    function answer(key) {
      if (!question) return false;
      if (key === "left" || key === "right") ui.highlight.move(key);
      else if (key === "ok") ui.highlight.activate();
      else if (key === "back") start(0);
      return true;
    }
    return {
      open: open, close: close, stop: stop, playing: playing, command: command, asking: asking, answer: answer,
      state: state, seekTo: seekTo
    };
  })();

  return {
    audio: audio, video: video, reload: reload, entries: function () { return entries; }, current: current,
    name: name, playAt: playAt, playMedia: playMedia, playEntry: playEntry,
    stop: stop, next: next, previous: previous, togglePause: togglePause, resume: resume, active: active,
    seekTo: seekTo, forward: function () { return seek(SKIP_SECONDS); }, rewind: function () { return seek(-SKIP_SECONDS); },
    onChange: function (f) { listeners.push(f); }
  };
})();
