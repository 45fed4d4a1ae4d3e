"use strict";

// The navigator talks to this page by calling global functions by name, one line of script each time.
// None of them may throw: an exception would be lost in the navigator and the remote would seem dead.
function vlmSafely(f) {
  return function () {
    try {
      return f.apply(null, arguments);
    } catch (e) {
      ui.say(String(e && e.message ? e.message : e), true);
    }
  };
}

var vlmHome = (function () {
  // The language of the navigator's settings.
  if (nav.library.available()) settings.useLanguage(settings.english());

  function tick() {
    var now = new Date();
    document.getElementById("time").textContent =
        String(now.getHours()).padStart(2, "0") + ":" + String(now.getMinutes()).padStart(2, "0");
    document.getElementById("date").textContent =
        T.days[now.getDay()] + " " + now.getDate() + " " + T.months[now.getMonth()];
  }
  tick();
  setInterval(tick, 10000);

  // The footer says what plays, wherever one is; Now playing follows it closely.
  var mini = document.getElementById("mini");
  player.onChange(function () {
    var entry = player.current();
    mini.textContent = entry ? (player.audio.paused ? "\u2016 " : "\u266A ") + player.name(entry) + "  " +
                               ui.time(player.audio.currentTime) + " / " + ui.time(player.audio.duration)
                             : "";
    router.update();
  });

  // The master volume in steps of five, and mute: the remote's volume keys.
  var muted = false;
  function changeVolume(step) {
    var volume = nav.system.volume();
    if (volume === null) {
      ui.say(T.noVolume);
      return;
    }
    var next = Math.max(0, Math.min(100, volume + step));
    nav.system.setVolume(next);
    if (muted) {
      nav.system.setMute(false);
      muted = false;
    }
    ui.showVolume(next, false);
  }
  function toggleMute() {
    if (!nav.system.setMute(!muted)) {
      ui.say(T.noVolume);
      return;
    }
    muted = !muted;
    var volume = nav.system.volume();
    ui.showVolume(volume === null ? 0 : volume, muted);
  }

  // The player keys act on what the screen shows: the full-screen video when one plays, the disc on the
  // CD screen (or while it plays and no music does), else the music.
  function playerKey(name) {
    ui.keyPressed();
    if (player.video.playing()) return player.video.command(name);
    if (router.current().name === "cd" || (cd.state() !== "2" && !player.active())) {
      var handled = cd.key(name);
      if (handled !== null) return handled;
    }
    var done = false;
    if (name === "play") done = player.resume();
    else if (name === "pause") done = player.togglePause();
    else if (name === "stop") done = player.active() && (player.stop(), true);
    else if (name === "forward") done = player.forward();
    else if (name === "rewind") done = player.rewind();
    else if (name === "next") done = player.next();
    else if (name === "previous") done = player.previous();
    else if (name === "info") {
      done = player.active();
      if (done && router.current().name !== "nowPlaying") router.go("nowPlaying", {});
    }
    if (!done) ui.say(T.nothingPlaying);
    return done;
  }

  window.vlmLaunched = [];
  function launched(call, value, screen, params) {
    window.vlmLaunched.push(call + "(" + (value === undefined || value === null ? "" : String(value)) + ")");
    if (screen) router.go(screen, params || {});
  }

  ui.say(T.welcome);
  // Told once: the value is written empty as soon as it has been shown.
  (function () {
    var USER = "HKEY_CURRENT_USER", KEY = "\\Software\\Velmo.tv\\Navigator", VALUE = "LibrarySetAside";
    var files = nav.system.registry(USER, KEY, VALUE);
    if (!files) return;
    ui.say(T.setAside(files), true);
    nav.system.setRegistry(USER, KEY, VALUE, "REG_SZ", "");
  })();
  router.start();

  return {
    changeVolume: changeVolume, toggleMute: toggleMute, playerKey: playerKey, launched: launched
  };
})();

function delphi_LaunchPlaylist() { vlmSafely(vlmHome.launched)("delphi_LaunchPlaylist", undefined, "playlist"); }
function delphi_LaunchJukeBox() { vlmSafely(vlmHome.launched)("delphi_LaunchJukeBox", undefined, "music"); }
function delphi_LaunchVideo() { vlmSafely(vlmHome.launched)("delphi_LaunchVideo", undefined, "videos"); }
function delphi_LaunchRadio() { vlmSafely(vlmHome.launched)("delphi_LaunchRadio", undefined, "radio"); }
function delphi_LaunchVelmotv() {
  vlmSafely(function () {
    window.vlmLaunched.push("delphi_LaunchVelmotv()");
    // Home again, drawn anew: the library may have changed since.
    if (router.current().name !== "home") router.go("home", {});
    else router.refresh();
  })();
}
// The drive comes as the desktop named it ("E:", "e", "E:\\"): the screen wants "E:".
function vlmDrive(drive) {
  var letter = String(drive || "").trim().charAt(0).toUpperCase();
  return /[A-Z]/.test(letter) ? letter + ":" : "";
}
function delphi_LaunchCd(drive) {
  vlmSafely(vlmHome.launched)("delphi_LaunchCd", drive, "cd", { drive: vlmDrive(drive) });
}
// A DVD is read like a CD: the screen says that the navigator plays no DVD, and offers its videos.
function delphi_LaunchDvd(drive) {
  vlmSafely(vlmHome.launched)("delphi_LaunchDvd", drive, "cd", { drive: vlmDrive(drive) });
}

function delphiMsg_FlashGoUp() { vlmSafely(router.move)("up"); }
function delphiMsg_FlashGoDown() { vlmSafely(router.move)("down"); }
function delphiMsg_FlashGoLeft() { vlmSafely(router.move)("left"); }
function delphiMsg_FlashGoRight() { vlmSafely(router.move)("right"); }
function delphiMsg_FlashAction() { vlmSafely(router.action)(); }
function delphiMsg_NAVGotoBanner() { vlmSafely(router.toTabs)(); }
function delphiMsg_NAVIncreasePlayerVolume() { vlmSafely(vlmHome.changeVolume)(5); }
function delphiMsg_NAVDecreasePlayerVolume() { vlmSafely(vlmHome.changeVolume)(-5); }
function delphiMsg_NAVToggleMute() { vlmSafely(vlmHome.toggleMute)(); }
function delphiMSG_NAVPlayPlayer() { vlmSafely(vlmHome.playerKey)("play"); }
function delphiMSG_NAVPausePlayer() { vlmSafely(vlmHome.playerKey)("pause"); }
function delphiMSG_NAVStopPlayer() { vlmSafely(vlmHome.playerKey)("stop"); }
function delphiMsg_NAVForwardPlayer() { vlmSafely(vlmHome.playerKey)("forward"); }
function delphiMsg_NAVRewindPlayer() { vlmSafely(vlmHome.playerKey)("rewind"); }
function delphiMsg_NAVPlaylistNext() { vlmSafely(vlmHome.playerKey)("next"); }
function delphiMsg_NAVPlaylistPrevious() { vlmSafely(vlmHome.playerKey)("previous"); }
function delphiMsg_NAVToggleInfo() { vlmSafely(vlmHome.playerKey)("info"); }
function delphiMsg_NAVToggleFullScreen() { vlmSafely(vlmHome.playerKey)("info"); }
function delphiMsg_NAVSetPlayerPosition(ms) { vlmSafely(session.seek)(ms); }
function delphiMsg_MouseRightButton() {}
function delphiMsg_CdAPlayerState(state) { vlmSafely(cd.stateChanged)(String(state)); }
function delphiMsg_CdACurrentPositionChange(position) { vlmSafely(cd.positionChanged)(position); }
function delphiMsg_CdAError(code) { ui.say(T.cdError(String(code)), true); }
function delphiMsg_MBCdParsingProgress(percent) { scanner.progress(percent); }

// The answers to the page's own questions (see nav).
function delphiMsgMediaBaseInfo(v) { nav.answered("delphiMsgMediaBaseInfo", v); }
function delphiMsg_MBParentFolderDataLoaded(v) { nav.answered("delphiMsg_MBParentFolderDataLoaded", v); }
function delphiMsg_MBFolderDataLoaded(v) { nav.answered("delphiMsg_MBFolderDataLoaded", v); }
function delphiMsg_MBMediaInfo(v) { nav.answered("delphiMsg_MBMediaInfo", v); }
function delphiMsg_MBClearPlayList() { nav.answered("delphiMsg_MBClearPlayList", ""); }
function delphiMsg_PLMediaAdded(v) { nav.answered("delphiMsg_PLMediaAdded", v); }
function delphiMsg_PLMediaAddedToPlaylist(v) { nav.answered("delphiMsg_PLMediaAddedToPlaylist", v); }
function delphiMsg_PLMediaAddedToPlaylistExt(v) { nav.answered("delphiMsg_PLMediaAddedToPlaylistExt", v); }
function delphiMsg_PLNbItems(v) { nav.answered("delphiMsg_PLNbItems", v); }
function delphiMsg_PLMediaInfo(v) { nav.answered("delphiMsg_PLMediaInfo", v); }
function delphiMsg_PLMediaRemoved(v) { nav.answered("delphiMsg_PLMediaRemoved", v); }
function delphiMsg_PlaylistRandomized(v) { nav.answered("delphiMsg_PlaylistRandomized", v); }
function delphiMsg_playlistLoaded(v) { nav.answered("delphiMsg_playlistLoaded", v); }
function delphiMsg_playlistSaved(v) { nav.answered("delphiMsg_playlistSaved", v); }
function delphi_MsgPlaylistMediaMoved(v) { nav.answered("delphi_MsgPlaylistMediaMoved", v); }
function delphi_MsgPlaylistMediaDuplicated(v) { nav.answered("delphi_MsgPlaylistMediaDuplicated", v); }
function delphiMsg_MBAudioAdded(v) { nav.answered("delphiMsg_MBAudioAdded", v); }
function delphiMsg_MBVideoAdded(v) { nav.answered("delphiMsg_MBVideoAdded", v); }
function delphiMsg_MBPictureAdded(v) { nav.answered("delphiMsg_MBPictureAdded", v); }
function delphiMsg_MBAudioCleared(v) { nav.answered("delphiMsg_MBAudioCleared", v); }
function delphiMsg_MBVideoCleared(v) { nav.answered("delphiMsg_MBVideoCleared", v); }
function delphiMsg_MBPictureCleared(v) { nav.answered("delphiMsg_MBPictureCleared", v); }
function delphiMsg_MBCdParsing(v) { nav.answered("delphiMsg_MBCdParsing", v); }
function delphiMsg_MBCDMediaType(v) { nav.answered("delphiMsg_MBCDMediaType", v); }
function delphiMsg_SYGetCDLetter(v) { nav.answered("delphiMsg_SYGetCDLetter", v); }
function delphiMsg_SYGetCDVolume(v) { nav.answered("delphiMsg_SYGetCDVolume", v); }
function delphi_MsgSYGetDirectoryFiles(v) { nav.answered("delphi_MsgSYGetDirectoryFiles", v); }
function delphiMsg_REGetRegisterValue(v) { nav.answered("delphiMsg_REGetRegisterValue", v); }
function delphiMsg_RESetRegisterValue(v) { nav.answered("delphiMsg_RESetRegisterValue", v); }
// A setting changed elsewhere (the options dialog): the settings screen shows it at once.
function delphiMsg_REModifyRegister(v) {
  vlmSafely(function () { if (router.current().name === "settings") router.refresh(); })();
}
function delphiMsg_NAGotoOpenInternet(v) { nav.answered("delphiMsg_NAGotoOpenInternet", v); }
function delphiMsg_CtrlVolumeMaster(v) { nav.answered("delphiMsg_CtrlVolumeMaster", v); }
function delphiMsg_SYGetScreenSaveActive(v) { nav.answered("delphiMsg_SYGetScreenSaveActive", v); }
function delphiMsg_MBHardDiskParsing() { vlmSafely(router.refresh)(); }
function delphiMsg_AboutBox() {}
function delphiMsg_UpdateNavigator() {}

// The close handshake: outside the navigator there is nobody to answer, and closing quietly does nothing.
function delphiMsg_SYApplicationClose(arg) { nav.system.quit(); }
function delphiMsg_ApplicationClose() {
  try {
    player.stop();
    player.video.close();
  } catch (e) {
  }
  nav.system.closed();
}
