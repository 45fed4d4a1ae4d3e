#include "navigator/library/CdAudio.h"

#include "navigator/library/PageForm.h"

namespace vlm::library {

using platform::CdMode;

namespace {

// Two digits with a leading zero; a longer number keeps its first two.
std::string twoDigits(std::int64_t n) {
    std::string s = std::to_string(n);
    if (s.size() < 2) s.insert(0, 1, '0');
    return s.substr(0, 2);
}

}  // namespace

std::string cdTimeText(std::int64_t ms) {
    const std::int64_t hours = ms / 3600000, minutes = ms / 60000 % 60, seconds = ms / 1000 % 60;
    if (hours != 0) return twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds);
    if (minutes != 0) return twoDigits(minutes) + ":" + twoDigits(seconds);
    if (seconds != 0) return "00:" + twoDigits(seconds);
    return "00:00";
}

void CdAudio::error(const char* code) {
    // The page hears only a digit; the trace keeps why, for whoever looks after the machine.
    if (s_.trace) s_.trace("TVlmmediabib.CdAError " + std::string(code) + " : " + s_.cd.ErrorMessage());
    if (s_.callMainPage) s_.callMainPage(std::string("delphiMsg_CdAError('") + code + "')");
}

// The device's reports reach the shell's handler on the interface thread.
void CdAudio::tieNotify() {
    if (!handler_ || !post_) return;
    s_.cd.SetNotifyHandler([handler = handler_, post = post_] { post(handler); });
}

void CdAudio::runShellHandler() {
    if (handler_) handler_();
}

// The device set last (by the disc import or an earlier play), else the first CD-ROM drive.
bool CdAudio::openDevice() {
    char drive = s_.cd.DeviceName();
    if (drive == 0) {
        const std::vector<char> drives = s_.cdDrives ? s_.cdDrives() : std::vector<char>();
        if (drives.empty()) return false;
        drive = drives.front();
    }
    return s_.cd.Open(drive);
}

void CdAudio::delphi_CdAPlay() {
    tieNotify();
    s_.cd.SetNotify(true);
    if (s_.cd.Mode() != CdMode::Paused && !openDevice()) error("1");
    if (!s_.cd.Play()) error("5");
}

void CdAudio::delphi_cdAPause() {
    s_.cd.SetNotify(true);
    if (s_.cd.Mode() == CdMode::Playing) {
        if (!s_.cd.Pause()) error("3");
        return;
    }
    if (!s_.cd.Play()) error("4");
    runShellHandler();
}

void CdAudio::delphi_CdANextTrack() {
    s_.cd.SetNotify(true);
    if (!s_.cd.NextTrack()) error("2");
}

void CdAudio::delphi_CdAPreviousTrack() {
    s_.cd.SetNotify(true);
    if (!s_.cd.PreviousTrack()) error("7");
}

void CdAudio::delphi_CdAStop() {
    s_.cd.SetNotify(true);
    if (!s_.cd.Stop()) error("6");
}

void CdAudio::delphi_CdAPlayTrack(unsigned aTrackNumber) {
    const auto trace = [this](const std::string& line) {
        if (s_.trace) s_.trace(line);
    };
    trace("TVlmmediabib.delphi_cdAPlayTrack.begin = " + std::to_string(aTrackNumber));
    try {
        tieNotify();
        s_.cd.SetNotify(true);
        if (s_.cd.Mode() == CdMode::Playing) {
            // The stop is not reported: the page hears of the new track playing instead.
            s_.cd.SetNotify(false);
            const bool stopped = s_.cd.Stop();
            lastReportedState = 2;
            s_.cd.Close();
            if (!stopped) error("6");
        }
        // A drive that cannot be opened has no track to play: its one error says so.
        if (!openDevice()) {
            error("1");
        } else {
            const int track = aTrackNumber > 99 ? -1 : static_cast<int>(aTrackNumber);
            const std::int64_t start = s_.cd.TrackPosition(track);
            const std::int64_t length = s_.cd.TrackLength(track);
            s_.cd.SetNotify(true);
            if (start < 0 || length < 0 || !s_.cd.PlayRange(start, start + length - 1))
                error("5");
            else
                runShellHandler();
        }
    } catch (...) {
        // As any other failure of the device: the page has had its error code, if any.
    }
    trace("TVlmmediabib.delphi_cdAPlayTrack.end");
}

void CdAudio::delphi_CdASetCurrentPosition(std::int64_t Apos) {
    const int track = CurrentTrack();
    if (track == -1) return;
    s_.cd.SetNotify(false);
    s_.cd.Pause();
    s_.cd.Seek(s_.cd.TrackPosition(track) + Apos);
    s_.cd.Resume();
    s_.cd.SetNotify(true);
}

bool CdAudio::playing() {
    return s_.cd.Mode() == CdMode::Playing;
}

int CdAudio::CurrentTrack() {
    if (!playing()) return -1;
    const std::int64_t at = s_.cd.Position();
    int current = -1;
    const int tracks = s_.cd.NumberOfTracks();
    for (int i = 1; i <= tracks; ++i) {
        const std::int64_t start = s_.cd.TrackPosition(i);
        if (start <= at && at <= start + s_.cd.TrackLength(i)) current = i;
    }
    return current;
}

std::int64_t CdAudio::TrackLengthMs(int track) {
    return s_.cd.TrackLength(track);
}

std::int64_t CdAudio::ElapsedMs(int track) {
    return s_.cd.Position() - s_.cd.TrackPosition(track);
}

std::string CdAudio::PositionText() {
    const int track = CurrentTrack();
    if (track == -1) return {};
    const std::int64_t length = TrackLengthMs(track), elapsed = ElapsedMs(track);
    const std::string dot(kMiddleDot);
    return cdTimeText(length) + dot + cdTimeText(elapsed) + dot + std::to_string(length) + dot +
           std::to_string(elapsed);
}

void CdAudio::stopAndClose() {
    if (!playing()) return;
    s_.cd.Stop();
    s_.cd.Close();
}

}  // namespace vlm::library
