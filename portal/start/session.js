"use strict";

// The desktop's media controls (its media keys, GNOME's and KDE's players, a phone remote) see what
// plays here — the music, a video, the radio or the disc — because this page tells the navigator, and
// drive it through the same player functions as the remote. The page speaks at each change and when
// the position jumps; in between the navigator counts the time itself.
var session = (function () {
  var NEXT = 1, PREVIOUS = 2, SEEK = 4;
  var JUMP_MS = 1500;
  var STOPPED = { status: "Stopped", title: "", artist: "", album: "", length: 0, position: 0, track: "", can: 0 };
  var said = STOPPED;  // what the navigator was told last (it starts knowing that nothing plays), and when
  var saidAt = Date.now();

  function ms(seconds) {
    return isFinite(seconds) && seconds > 0 ? Math.min(2147483647, Math.round(seconds * 1000)) : 0;
  }
  function state(paused) { return paused ? "Paused" : "Playing"; }

  function music() {
    var entry = player.current();
    if (!entry) return null;
    var list = player.entries(), at = list.indexOf(entry), a = player.audio;
    return {
      status: state(a.paused), title: player.name(entry), artist: entry.ARTIST || "", album: entry.ALBUM || "",
      length: ms(a.duration), position: ms(a.currentTime), track: "music/" + entry.IDENT,
      can: (at + 1 < list.length ? NEXT : 0) | PREVIOUS | (isFinite(a.duration) ? SEEK : 0)
    };
  }
  function video() {
    var v = player.video.state();
    if (!v) return null;
    return {
      status: state(v.paused), title: v.title, artist: "", album: "", length: ms(v.duration),
      position: ms(v.time), track: "video/" + v.file, can: isFinite(v.duration) ? SEEK : 0
    };
  }
  function disc() {
    var s = cd.state(), n = cd.track(), p = cd.position();
    if (s === "2" || !n) return null;
    return {
      status: state(s === "3"), title: T.track(n), artist: "", album: T.cdAudio,
      length: p ? p.lengthMs : 0, position: p ? p.elapsedMs : 0, track: "cd/" + n,
      can: (n < cd.tracks().length ? NEXT : 0) | PREVIOUS | (p ? SEEK : 0)
    };
  }
  function station() {
    var s = radio.playing();
    if (!s) return null;
    return { status: state(radio.audio.paused), title: s.name, artist: "", album: T.radio, length: 0,
             position: 0, track: "radio/" + s.url, can: 0 };
  }
  function now() {
    return video() || disc() || station() || music() || STOPPED;
  }

  function same(a, b) {
    return a.status === b.status && a.title === b.title && a.artist === b.artist && a.album === b.album &&
           a.length === b.length && a.track === b.track && a.can === b.can;
  }
  // Where the navigator believes the position is now.
  function expected() {
    return said.position + (said.status === "Playing" ? Date.now() - saidAt : 0);
  }

  function check() {
    var n = now();
    if (same(said, n) && Math.abs(n.position - expected()) < JUMP_MS) return;
    said = n;
    saidAt = Date.now();
    nav.system.nowPlaying(n.status, n.title, n.artist, n.album, n.length, n.position, n.track, "", n.can);
  }

  // The position the desktop asks for, in milliseconds, in what plays.
  function seek(position) {
    var to = Math.max(0, Number(position) || 0);
    if (player.video.playing()) player.video.seekTo(to / 1000);
    else if (disc()) nav.cd.seek(Math.round(to));
    else if (player.active()) player.seekTo(to / 1000);
    check();
  }

  player.onChange(check);
  setInterval(check, 1000);  // the video, the radio and the disc change without telling the player
  return { check: check, seek: seek };
})();
