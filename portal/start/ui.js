"use strict";

// Small helpers for building screens, the one highlight, and lists that page through the library.
var ui = (function () {
  var statusLine = document.getElementById("status");

  function el(tag, className, text) {
    var e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined && text !== null) e.textContent = text;
    return e;
  }

  // Something the remote can reach; OK runs `action`.
  function focusable(e, action) {
    e.classList.add("focusable");
    e.vlmAction = action;
    e.addEventListener("click", function () {
      highlight.set(e);
      highlight.activate();
    });
    return e;
  }

  function button(text, action, icon) {
    var b = el("div", "button");
    if (icon) b.innerHTML = icon;
    b.appendChild(el("span", "", text));
    return focusable(b, action);
  }

  // A row of buttons.
  function bar(items) {
    var b = el("div", "bar");
    items.forEach(function (item) { b.appendChild(item); });
    return b;
  }

  // The status line holds one message, with what it is about (`topic`) so that it goes once that no
  // longer holds, and the key press it answered so that an error does not outlive it on a new screen.
  var keyPresses = 0;
  var said = { topic: "", key: 0 };
  function say(text, isError, topic) {
    statusLine.textContent = text;
    statusLine.classList.toggle("error", !!isError);
    said = { topic: topic || "", key: keyPresses };
  }
  function unsay(topic) {
    if (said.topic !== topic) return;
    statusLine.textContent = "";
    statusLine.classList.remove("error");
    said = { topic: "", key: keyPresses };
  }
  function keyPressed() { keyPresses++; }
  // A new screen, reached by a later key than the error's: the error was about something else.
  function screenChanged() {
    if (statusLine.classList.contains("error") && said.key < keyPresses) say("", false);
  }

  // The volume for a moment, large, over whatever is shown.
  var volumeTimer = null;
  function showVolume(percent, muted) {
    var box = document.getElementById("volume");
    document.getElementById("volumeLabel").textContent = muted ? T.muted : T.volume(percent);
    document.getElementById("volumeLevel").style.width = percent + "%";
    box.classList.toggle("muted", !!muted);
    box.hidden = false;
    clearTimeout(volumeTimer);
    volumeTimer = setTimeout(function () { box.hidden = true; }, 2500);
    showMuted(muted);
  }

  // While the sound is off a mark stays in the corner, over full-screen pictures and videos too: the
  // moment the volume shows is easily missed from across the room.
  function showMuted(muted) {
    var mark = document.getElementById("muteMark");
    if (!mark) {
      mark = el("div", "", "");
      mark.id = "muteMark";
      document.body.appendChild(mark);
    }
    mark.innerHTML = '<svg viewBox="0 0 48 48"><path d="M8 18h8l10-8v28l-10-8H8z"/><path d="M33 18l10 12M43 18L33 30"/></svg>';
    mark.appendChild(el("span", "", T.muted));
    mark.hidden = !muted;
  }

  // Names as a person reads them: "Plage_3" before "Plage_15", capitals or not.
  var collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });
  function naturalCompare(a, b) { return collator.compare(String(a || ""), String(b || "")); }

  // A library row's duration in its media form ("3:05", "45" for seconds alone, "00") as m:ss.
  function mediaTime(text) {
    var parts = /^(?:(\d+):)?(\d+)$/.exec(String(text || "").trim());
    return parts ? time(Number(parts[1] || 0) * 60 + Number(parts[2])) : String(text || "");
  }

  function time(seconds) {
    if (!isFinite(seconds) || seconds < 0) return "--:--";
    var s = Math.floor(seconds);
    var h = Math.floor(s / 3600);
    var m = Math.floor(s / 60) % 60;
    var rest = String(s % 60).padStart(2, "0");
    return h > 0 ? h + ":" + String(m).padStart(2, "0") + ":" + rest : m + ":" + rest;
  }

  // The highlight: one element at a time, moved by the arrows to the nearest element that way.
  var highlight = (function () {
    var current = null;

    function inside() {
      var overlay = document.getElementById("overlay");
      var root = overlay.hidden ? document.getElementById("screen") : overlay;
      return Array.prototype.filter.call(root.querySelectorAll(".focusable"), function (e) {
        return e.offsetParent !== null || e === document.activeElement;
      });
    }

    // A list longer than its box (Settings with many folders) brings the lit element into view. Only
    // there: scrolling asks for the layout at once, a cost every other move would pay for nothing.
    function set(e) {
      if (current) current.classList.remove("focus");
      current = e || null;
      if (current) {
        current.classList.add("focus");
        if (current.closest(".setting-rows")) current.scrollIntoView({ block: "nearest", inline: "nearest" });
      }
    }

    function get() {
      if (current && !document.contains(current)) current = null;
      return current;
    }

    // The nearest element in the direction: distance along it, plus twice the offset across it.
    function nearest(dir) {
      var from = get();
      if (!from) return null;
      var a = from.getBoundingClientRect();
      var best = null;
      var bestScore = Infinity;
      inside().forEach(function (e) {
        if (e === from) return;
        var b = e.getBoundingClientRect();
        var along, across;
        if (dir === "down" || dir === "up") {
          along = dir === "down" ? b.top - a.bottom : a.top - b.bottom;
          if ((dir === "down" ? b.top < a.top + a.height / 2 : b.bottom > a.bottom - a.height / 2)) return;
          across = Math.max(0, Math.max(a.left, b.left) - Math.min(a.right, b.right)) +
                   Math.abs((a.left + a.right) / 2 - (b.left + b.right) / 2) / 4;
        } else {
          along = dir === "right" ? b.left - a.right : a.left - b.right;
          if ((dir === "right" ? b.left < a.left + a.width / 2 : b.right > a.right - a.width / 2)) return;
          across = Math.max(0, Math.max(a.top, b.top) - Math.min(a.bottom, b.bottom)) * 3 +
                   Math.abs((a.top + a.bottom) / 2 - (b.top + b.bottom) / 2) / 4;
        }
        var score = Math.max(0, along) + 2 * across;
        if (score < bestScore) {
          bestScore = score;
          best = e;
        }
      });
      return best;
    }

    // Moves, and answers whether it could.
    function move(dir) {
      if (!get()) {
        var all = inside();
        if (!all.length) return false;
        set(all[0]);
        return true;
      }
      var next = nearest(dir);
      if (!next) return false;
      set(next);
      return true;
    }

    function activate() {
      var e = get();
      if (!e || !e.vlmAction) return;
      e.classList.remove("pressed");
      void e.offsetWidth;  // restarts the press animation when the same element is chosen twice
      e.classList.add("pressed");
      e.vlmAction();
    }

    function first() {
      var all = inside();
      set(all.length ? all[0] : null);
    }

    return { set: set, get: get, move: move, activate: activate, first: first };
  })();

  // A list of the library read a page at a time: load(anchor, offset) gives a transfer document for
  // `size` rows from there. The navigator keeps the last page full, so a page may repeat some rows of
  // the one before; `start` is the place of the first row shown.
  function Pager(size, load) {
    this.size = size;
    this.load = load;
    this.rows = [];
    this.total = 0;
    this.start = 1;
  }
  Pager.prototype.first = function () {
    var d = this.load("0", 0);
    this.rows = d.rows;
    this.total = d.total;
    this.start = 1;
    return this;
  };
  Pager.prototype.hasNext = function () {
    return this.rows.length > 0 && !!this.rows[this.rows.length - 1].NEXT;
  };
  Pager.prototype.hasPrevious = function () { return this.rows.length > 0 && !!this.rows[0].PREVIOUS; };
  // Answers the index, in the new page, of the first row not shown before (-1 when there is no page).
  Pager.prototype.next = function () {
    if (!this.hasNext()) return -1;
    var key = this.rows[this.rows.length - 1].NEXT;
    var d = this.load(key, 0);
    if (!d.rows.length) return -1;
    this.start = Math.max(1, Math.min(this.start + this.rows.length, d.total - d.rows.length + 1));
    this.rows = d.rows;
    this.total = d.total;
    for (var i = 0; i < this.rows.length; i++) {
      if (this.rows[i].IDENT === key) return i;
    }
    return 0;
  };
  Pager.prototype.previous = function () {
    if (!this.hasPrevious()) return -1;
    var key = this.rows[0].PREVIOUS;
    var d = this.load(key, -(this.size - 1));
    if (!d.rows.length) return -1;
    this.start = Math.max(1, this.start - this.size);
    this.rows = d.rows;
    this.total = d.total;
    for (var i = 0; i < this.rows.length; i++) {
      if (this.rows[i].IDENT === key) return i;
    }
    return this.rows.length - 1;
  };
  Pager.prototype.label = function () {
    if (!this.rows.length) return "";
    return T.pageOf(this.start, this.start + this.rows.length - 1, this.total);
  };

  return {
    el: el, focusable: focusable, button: button, bar: bar, say: say, unsay: unsay, keyPressed: keyPressed,
    screenChanged: screenChanged, showVolume: showVolume, showMuted: showMuted, naturalCompare: naturalCompare,
    time: time, mediaTime: mediaTime,
    highlight: highlight,
    Pager: Pager
  };
})();
