#include "navigator/bridge/TTvlmBrowserToDelphi.h"

#include <cmath>
#include <limits>

#include "navigator/bridge/RegistryAccess.h"
#include "navigator/library/DirectoryBrowser.h"
#include "navigator/library/LibraryQueries.h"
#include "navigator/library/PlayList.h"
#include "navigator/library/TVlmmediabib.h"
#include "platform/text/Text.h"

namespace vlm::bridge {

namespace {

using nlohmann::json;
constexpr ArgKind T = ArgKind::Text, I = ArgKind::Int, U = ArgKind::UInt, A = ArgKind::Any;

const std::vector<Member> kMembers = {
    {"CurrentNavigatorVersion", 1, true, {}},
    {"ApplicationPath", 3, true, {}},
    {"coucou", 4, false, {}},
    {"coucoustr", 5, false, {T}},
    {"delphi_StopNavigate", 6, false, {}},
    {"delphi_AddLog", 7, false, {T}},
    {"delphi_QuitNavigator", 8, false, {}},
    {"delphi_MBConfigure", 2, false, {T, T}},
    {"delphi_MBLoadParentFolderData", 9, false, {I, T, I, T}},
    {"delphi_MBLoadFolderData", 10, false, {I, T, T, T, T, T, I}},
    {"delphi_MBClearPlayList", 11, false, {}},
    {"delphi_PLAddMedia", 12, false, {I, I, T, T, T, T, T, T, T}},
    {"delphi_PLSendMediaToPlaylistExt", 13, false, {I, T}},
    {"delphi_PLcount", 15, true, {}},
    {"delphi_PLGetNbItems", 16, false, {}},
    {"delphi_PLGetMediaInfo", 17, false, {I, I, T}},
    {"delphi_MBGetMediaInfo", 18, false, {I, I, T}},
    {"delphi_PLRemoveMedia", 19, false, {I, I}},
    {"delphi_PLSendMediaToPlaylist", 20, false, {I, T, T, T, T, I}},
    {"delphi_MBGetCDMediaType", 14, false, {T}},
    {"delphi_SYGetCDLetter", 21, false, {}},
    {"delphi_SYGetCDVolume", 22, false, {}},
    {"CdLetters", 23, true, {}},
    {"CdVolumes", 24, true, {}},
    {"delphi_MBCdParsing", 25, false, {T, I}},
    {"delphi_NAVGotoBanner", 26, false, {}},
    {"delphi_NAVToggleKeyboard", 27, false, {}},
    {"delphi_HitSpace", 28, false, {}},
    {"delphi_RESetRegisterValue", 29, false, {T, T, T, T, T}},
    {"delphi_REGetRegisterValue", 30, false, {T, T, T}},
    {"delphi_NAGotoOpenInternet", 31, false, {}},
    {"delphi_NARemoveOpenInternetPage", 32, false, {}},
    {"delphi_RandomPlaylist", 33, false, {}},
    {"delphi_ApplicationClosed", 34, false, {}},
    {"delphi_CdAPlay", 35, false, {}},
    {"delphi_CdANextTrack", 36, false, {}},
    {"delphi_CdAPreviousTrack", 37, false, {}},
    {"delphi_CdAStop", 38, false, {}},
    {"delphi_CdAPlayTrack", 39, false, {U}},
    {"delphi_cdAPause", 40, false, {}},
    {"delphi_CdASetCurrentPosition", 41, false, {I}},
    {"delphi_CtrlVolumeMaster", 42, false, {I}},
    {"delphi_CtrlVolumeMasterMute", 43, false, {I}},
    {"delphi_CtrlGetVolumeMaster", 44, false, {}},
    {"delphi_PLMoveMedia", 46, false, {T, I, T, I}},
    {"delphi_PLLoadPlaylist", 47, false, {T, A}},
    {"delphi_PLSavePlaylist", 48, false, {T}},
    {"delphi_PLDuplicateMedia", 50, false, {T, I}},
    {"delphi_SYGetDirectoryFiles", 45, false, {T, T}},
    {"delphi_MBAddAudio", 49, false, {T, T, T}},
    {"delphi_MBAddVideo", 51, false, {T, T, T}},
    {"delphi_MBAddPicture", 52, false, {T, T, T}},
    {"delphi_MBClearAudio", 53, false, {}},
    {"delphi_MBClearVideo", 54, false, {}},
    {"delphi_MBClearPicture", 55, false, {}},
    {"delphi_resizeWindow", 56, false, {}},
    {"delphi_maximizeWindow", 57, false, {}},
    {"delphi_minimizeWindow", 58, false, {}},
    {"delphi_startDragWindow", 59, false, {}},
    {"delphi_stopDragWindow", 60, false, {}},
    {"delphi_MBPlayMedia", 61, false, {I}},
    {"delphi_SYGetScreenSaveActive", 62, false, {}},
    {"delphi_SYSetScreenSaveActive", 63, false, {T}},
};

constexpr const char* kGreeting = "Bonjour de VelmoTV !";

// The converted arguments of one call.
class Args {
public:
    Args(const Member& m, const json& raw) {
        if (!raw.is_array()) throw BridgeError("the arguments are not a list");
        if (raw.size() != m.args.size())
            throw BridgeError(std::string(m.name) + " takes " + std::to_string(m.args.size()) + " argument(s), " +
                              std::to_string(raw.size()) + " given");
        for (size_t i = 0; i < raw.size(); ++i) {
            switch (m.args[i]) {
                case ArgKind::Text: texts_.push_back(argumentText(raw[i])), ints_.push_back(0); break;
                case ArgKind::Int: ints_.push_back(argumentInt(raw[i])), texts_.push_back(std::to_string(ints_.back())); break;
                case ArgKind::UInt: {
                    const int v = argumentInt(raw[i]);
                    if (v < 0) throw BridgeError("a track number cannot be negative");
                    ints_.push_back(v), texts_.emplace_back(std::to_string(v));
                    break;
                }
                case ArgKind::Any:
                    texts_.push_back(raw[i].is_string() ? raw[i].get<std::string>() : raw[i].dump());
                    ints_.push_back(raw[i].is_number_integer() ? raw[i].get<int>() : 0);
                    anyIsOne_ = (raw[i].is_number() && raw[i].get<double>() == 1.0) ||
                                (raw[i].is_string() && raw[i].get<std::string>() == "1");
                    break;
            }
        }
    }
    const std::string& text(size_t i) const { return texts_.at(i); }
    int num(size_t i) const { return ints_.at(i); }
    bool anyIsOne() const { return anyIsOne_; }

private:
    std::vector<std::string> texts_;
    std::vector<int> ints_;
    bool anyIsOne_ = false;
};

}  // namespace

const std::vector<Member>& interfaceMembers() { return kMembers; }

const Member* findMember(std::string_view name) {
    for (const Member& m : kMembers)
        if (name == m.name) return &m;
    return nullptr;
}

std::string argumentText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
        return value.dump();
    }
    throw BridgeError(value.is_null() ? "a value is missing (null)" : "an object is not a text");
}

int argumentInt(const json& value) {
    double d = 0;
    if (value.is_number()) {
        d = value.get<double>();
    } else if (value.is_boolean()) {
        return value.get<bool>() ? -1 : 0;
    } else if (value.is_string()) {
        if (auto parsed = text::parseInt32(value.get<std::string>())) return *parsed;
        throw BridgeError("\"" + text::toValidUtf8(text::utf8Prefix(text::toValidUtf8(value.get<std::string>()), 40)) +
                          "\" is not a number");
    } else {
        throw BridgeError(value.is_null() ? "a number is missing (null)" : "an object is not a number");
    }
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        throw BridgeError("the number is out of range");
    return static_cast<int>(std::nearbyint(d));
}

CallResult TTvlmBrowserToDelphi::invoke(std::string_view name, const json& args) {
    const Member* m = findMember(name);
    if (m == nullptr) throw BridgeError("window.external has no member " + std::string(name));
    const platform::TraceFn trace = host_.trace();
    const bool traced = std::string_view(m->name) != "delphi_ApplicationClosed";
    const std::string prefix = std::string("TTvlmBrowserToDelphi.") + (m->property ? "Get_" : "") + m->name;
    if (traced && trace) trace(prefix + ".begin");
    CallResult result;
    if (std::string_view(m->name) == "delphi_QuitNavigator") {
        try {
            host_.quitNavigator();
        } catch (const std::exception&) {
            // the program ends all the same
        }
    } else {
        try {
            call(*m, args, result);
        } catch (const BridgeError&) {
            throw;
        } catch (const std::exception& e) {
            throw BridgeError(e.what());
        }
    }
    if (traced && trace) trace(prefix + ".end");
    return result;
}

void TTvlmBrowserToDelphi::call(const Member& m, const json& raw, CallResult& r) {
    const Args a(m, raw);
    const std::string_view n = m.name;
    auto lib = [this]() -> library::TVlmmediabib& { return host_.library(); };
    auto answer = [&r](const char* fn, std::string_view text) { r.callbacks.push_back(answerCallback(fn, text)); };
    if (n == "CurrentNavigatorVersion") r.value = host_.version();
    else if (n == "ApplicationPath") r.value = host_.applicationPath();
    else if (n == "coucou") host_.showInformation(kGreeting);
    else if (n == "coucoustr") host_.showInformation(std::string(kGreeting) + "\n" + a.text(0));
    else if (n == "delphi_StopNavigate" || n == "delphi_stopDragWindow") {}
    else if (n == "delphi_AddLog") { if (auto t = host_.trace()) t(a.text(0)); }
    else if (n == "delphi_MBConfigure") answer("delphiMsgMediaBaseInfo", lib().Queries().delphi_MBConfigure(a.text(0), a.text(1)));
    else if (n == "delphi_MBLoadParentFolderData")
        answer("delphiMsg_MBParentFolderDataLoaded",
               lib().Queries().delphi_MBLoadParentFolderData(a.num(0), a.text(1), a.num(2), a.text(3)));
    else if (n == "delphi_MBLoadFolderData")
        answer("delphiMsg_MBFolderDataLoaded",
               lib().Queries().delphi_MBLoadFolderData(a.num(0), a.text(1), a.text(2), a.text(3), a.text(4), a.text(5), a.num(6)));
    else if (n == "delphi_MBClearPlayList") {
        lib().Playlist().delphi_MBClearPlayList();
        r.callbacks.push_back({"delphiMsg_MBClearPlayList", std::nullopt});
    } else if (n == "delphi_PLAddMedia")
        answer("delphiMsg_PLMediaAdded", lib().Playlist().delphi_PLAddMedia(a.num(0), a.num(1), a.text(2), a.text(3), a.text(4),
                                                                          a.text(5), a.text(6), a.text(7), a.text(8)));
    else if (n == "delphi_PLSendMediaToPlaylistExt")
        answer("delphiMsg_PLMediaAddedToPlaylistExt", lib().Playlist().delphi_PLSendMediaToPlaylistExt(a.text(0), a.text(1)));
    else if (n == "delphi_PLcount") r.value = lib().Playlist().delphi_PLcount();
    else if (n == "delphi_PLGetNbItems") answer("delphiMsg_PLNbItems", lib().Playlist().delphi_PLGetNbItems());
    else if (n == "delphi_PLGetMediaInfo")
        answer("delphiMsg_PLMediaInfo", lib().Playlist().delphi_PLGetMediaInfo(a.num(0), a.num(1), a.text(2)));
    else if (n == "delphi_MBGetMediaInfo")
        answer("delphiMsg_MBMediaInfo", lib().Queries().delphi_MBGetMediaInfo(a.num(0), a.num(1), a.text(2)));
    else if (n == "delphi_PLRemoveMedia") answer("delphiMsg_PLMediaRemoved", lib().Playlist().delphi_PLRemoveMedia(a.num(0), a.num(1)));
    else if (n == "delphi_PLSendMediaToPlaylist")
        answer("delphiMsg_PLMediaAddedToPlaylist", lib().Playlist().delphi_PLSendMediaToPlaylist(
                                                       a.num(0), a.text(1), a.text(2), a.text(3), a.text(4), a.num(5)));
    else if (n == "delphi_MBGetCDMediaType") answer("delphiMsg_MBCDMediaType", lib().delphi_MBGetCDMediaType(a.text(0)));
    else if (n == "delphi_SYGetCDLetter") answer("delphiMsg_SYGetCDLetter", lib().Directories().delphi_SYGetCDLetter());
    else if (n == "delphi_SYGetCDVolume") answer("delphiMsg_SYGetCDVolume", lib().Directories().delphi_SYGetCDVolume());
    else if (n == "CdLetters") r.value = answerCallback("", lib().Directories().delphi_SYGetCDLetter()).arg;
    else if (n == "CdVolumes") r.value = answerCallback("", lib().Directories().delphi_SYGetCDVolume()).arg;
    else if (n == "delphi_MBCdParsing") answer("delphiMsg_MBCdParsing", lib().delphi_MBCdParsing(a.text(0), a.num(1)));
    else if (n == "delphi_NAVGotoBanner") host_.gotoBanner();
    else if (n == "delphi_NAVToggleKeyboard") host_.toggleKeyboard();
    else if (n == "delphi_HitSpace") host_.hitSpace();
    else if (n == "delphi_RESetRegisterValue")
        answer("delphiMsg_RESetRegisterValue",
               SetRegisterValue(host_.registry(), host_.trace(), a.text(0), a.text(1), a.text(2), a.text(3), a.text(4)));
    else if (n == "delphi_REGetRegisterValue")
        answer("delphiMsg_REGetRegisterValue", GetRegisterValue(host_.registry(), host_.trace(), a.text(0), a.text(1), a.text(2)));
    else if (n == "delphi_NAGotoOpenInternet") answer("delphiMsg_NAGotoOpenInternet", host_.showPopupViews() ? "1" : "0");
    else if (n == "delphi_NARemoveOpenInternetPage") host_.closeAllPopupViews();
    else if (n == "delphi_RandomPlaylist") answer("delphiMsg_PlaylistRandomized", lib().Playlist().delphi_RandomPlaylist());
    else if (n == "delphi_ApplicationClosed") host_.applicationClosed();
    else if (n == "delphi_CdAPlay") host_.cdPlayer().Play();
    else if (n == "delphi_CdANextTrack") host_.cdPlayer().NextTrack();
    else if (n == "delphi_CdAPreviousTrack") host_.cdPlayer().PreviousTrack();
    else if (n == "delphi_CdAStop") host_.cdPlayer().Stop();
    else if (n == "delphi_CdAPlayTrack") host_.cdPlayer().PlayTrack(static_cast<unsigned>(a.num(0)));
    else if (n == "delphi_cdAPause") host_.cdPlayer().Pause();
    else if (n == "delphi_CdASetCurrentPosition") host_.cdPlayer().SetCurrentPosition(a.num(0));
    else if (n == "delphi_CtrlVolumeMaster") host_.mixer().SetMasterVolume(a.num(0));
    else if (n == "delphi_CtrlVolumeMasterMute") host_.mixer().SetMasterMute(a.num(0) == 1);
    else if (n == "delphi_CtrlGetVolumeMaster") answer("delphiMsg_CtrlVolumeMaster", std::to_string(host_.mixer().GetMasterVolume()));
    else if (n == "delphi_PLMoveMedia") {
        lib().Playlist().delphi_PLMoveMedia(argumentInt(a.text(0)), a.num(1), argumentInt(a.text(2)), a.num(3));
        answer("delphi_MsgPlaylistMediaMoved", "-1");
    } else if (n == "delphi_PLLoadPlaylist") answer("delphiMsg_playlistLoaded", lib().Playlist().delphi_PLLoadPlaylist(a.text(0), a.anyIsOne()));
    else if (n == "delphi_PLSavePlaylist") answer("delphiMsg_playlistSaved", lib().Playlist().delphi_PLSavePlaylist(a.text(0)));
    else if (n == "delphi_PLDuplicateMedia")
        answer("delphi_MsgPlaylistMediaDuplicated", lib().Playlist().delphi_PLDuplicateMedia(argumentInt(a.text(0)), a.num(1)));
    else if (n == "delphi_SYGetDirectoryFiles")
        answer("delphi_MsgSYGetDirectoryFiles", lib().Directories().SY_GetDirectoryFile(a.text(0), a.text(1)));
    else if (n == "delphi_MBAddAudio") answer("delphiMsg_MBAudioAdded", lib().delphi_MBAddAudio(a.text(0), a.text(1), a.text(2)));
    else if (n == "delphi_MBAddVideo") answer("delphiMsg_MBVideoAdded", lib().delphi_MBAddVideo(a.text(0), a.text(1), a.text(2)));
    else if (n == "delphi_MBAddPicture") answer("delphiMsg_MBPictureAdded", lib().delphi_MBAddPicture(a.text(0), a.text(1), a.text(2)));
    else if (n == "delphi_MBClearAudio") answer("delphiMsg_MBAudioCleared", lib().delphi_MBClearAudio());
    else if (n == "delphi_MBClearVideo") answer("delphiMsg_MBVideoCleared", lib().delphi_MBClearVideo());
    else if (n == "delphi_MBClearPicture") answer("delphiMsg_MBPictureCleared", lib().delphi_MBClearPicture());
    else if (n == "delphi_resizeWindow") host_.resizeWindow();
    else if (n == "delphi_maximizeWindow") host_.maximizeWindow();
    else if (n == "delphi_minimizeWindow") host_.minimizeWindow();
    else if (n == "delphi_startDragWindow") host_.startDragWindow();
    else if (n == "delphi_MBPlayMedia") lib().Playlist().delphi_MBPlayMedia(a.num(0));
    else if (n == "delphi_SYGetScreenSaveActive") answer("delphiMsg_SYGetScreenSaveActive", host_.screenSaverActive() ? "1" : "0");
    else if (n == "delphi_SYSetScreenSaveActive") host_.setScreenSaverActive(a.text(0) == "1");
}

}  // namespace vlm::bridge
