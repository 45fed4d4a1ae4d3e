/*
 * Carries page calls on window.external to the host and the media library. invoke looks a member
 * up by name in kMembers and converts the raw JSON argument list to CallArgs according to the
 * member's argument kinds. It then runs the member's handler with a Call bundling the host, the
 * member, the arguments and the result. A handler either sets result.value, as properties do, or
 * queues page callbacks through answer or notify under the member's callback name. argumentText
 * and argumentInt turn single JSON values into text and numbers, and nestsDeeperThan bounds how
 * deep an Any argument may nest. Any std::exception a call raises leaves invoke as a BridgeError.
 */
#include "navigator/bridge/TTvlmBrowserToDelphi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "navigator/bridge/RegistryAccess.h"
#include "navigator/library/DirectoryBrowser.h"
#include "navigator/library/LibraryQueries.h"
#include "navigator/library/PlayList.h"
#include "navigator/library/TVlmmediabib.h"
#include "platform/text/Text.h"

namespace vlm::bridge {

namespace {

using nlohmann::json;
// Short aliases for the argument kinds, so that each table row lists its kinds compactly.
constexpr ArgKind T = ArgKind::Text, I = ArgKind::Int, U = ArgKind::UInt, A = ArgKind::Any;

constexpr const char* kGreeting = "Bonjour de VelmoTV !";

// Arguments come in the order the delphi_SYNowPlaying row lists. The status must match exactly,
// with case. A negative length or position becomes 0. The flag bits are read separately: can = 5
// gives next and seek but not previous. A bad status throws a BridgeError, which invoke passes on
// as it is.
NowPlaying nowPlayingOf(const CallArgs& a) {
    NowPlaying now;
    const std::string& status = a.text(0);
    if (status == "Playing")
        now.status = NowPlaying::Status::Playing;
    else if (status == "Paused")
        now.status = NowPlaying::Status::Paused;
    else if (status != "Stopped")
        throw BridgeError("the status is \"Playing\", \"Paused\" or \"Stopped\", not \"" + status + "\"");
    now.title = a.text(1), now.artist = a.text(2), now.album = a.text(3);
    now.lengthMs = std::max(0, a.num(4)), now.positionMs = std::max(0, a.num(5));
    now.track = a.text(6), now.art = a.text(7);
    const int can = a.num(8);
    now.canNext = (can & 1) != 0, now.canPrevious = (can & 2) != 0, now.canSeek = (can & 4) != 0;
    return now;
}

// The members, in interface order: name, dispatch identifier, property, argument kinds, the page
// function that answers, and what the call does.
const std::vector<Member> kMembers = {
    {"CurrentNavigatorVersion", 1, true, {}, nullptr, [](const Call& c) { c.r.value = c.host.version(); }},
    {"ApplicationPath", 3, true, {}, nullptr, [](const Call& c) { c.r.value = c.host.applicationPath(); }},
    {"coucou", 4, false, {}, nullptr, [](const Call& c) { c.host.showInformation(kGreeting); }},
    {"coucoustr",
     5,
     false,
     {T},
     nullptr,
     [](const Call& c) { c.host.showInformation(std::string(kGreeting) + "\n" + c.a.text(0)); }},
    {"delphi_StopNavigate", 6, false, {}, nullptr, [](const Call&) {}},
    {"delphi_AddLog",
     7,
     false,
     {T},
     nullptr,
     [](const Call& c) {
         // With no trace function set, the page's line is dropped without error.
         if (auto trace = c.host.trace()) trace(c.a.text(0));
     }},
    {"delphi_QuitNavigator",
     8,
     false,
     {},
     nullptr,
     [](const Call& c) {
         // Whatever quitNavigator throws is swallowed, so this call never fails the page.
         try {
             c.host.quitNavigator();
         } catch (const std::exception&) {
             // the program ends all the same
         }
     }},
    {"delphi_MBConfigure",
     2,
     false,
     {T, T},
     "delphiMsgMediaBaseInfo",
     [](const Call& c) { c.answer(c.lib().Queries().delphi_MBConfigure(c.a.text(0), c.a.text(1))); }},
    {"delphi_MBLoadParentFolderData",
     9,
     false,
     {I, T, I, T},
     "delphiMsg_MBParentFolderDataLoaded",
     [](const Call& c) {
         c.answer(c.lib().Queries().delphi_MBLoadParentFolderData(c.a.num(0), c.a.text(1), c.a.num(2),
                                                                  c.a.text(3)));
     }},
    {"delphi_MBLoadFolderData",
     10,
     false,
     {I, T, T, T, T, T, I},
     "delphiMsg_MBFolderDataLoaded",
     [](const Call& c) {
         c.answer(c.lib().Queries().delphi_MBLoadFolderData(c.a.num(0), c.a.text(1), c.a.text(2), c.a.text(3),
                                                            c.a.text(4), c.a.text(5), c.a.num(6)));
     }},
    {"delphi_MBClearPlayList",
     11,
     false,
     {},
     "delphiMsg_MBClearPlayList",
     [](const Call& c) {
         // The clear gives no text back, so notify queues the callback with no argument and the
         // page function is called as fn().
         c.lib().Playlist().delphi_MBClearPlayList();
         c.notify();
     }},
    {"delphi_PLAddMedia",
     12,
     false,
     {I, I, T, T, T, T, T, T, T},
     "delphiMsg_PLMediaAdded",
     [](const Call& c) {
         c.answer(c.lib().Playlist().delphi_PLAddMedia(c.a.num(0), c.a.num(1), c.a.text(2), c.a.text(3),
                                                       c.a.text(4), c.a.text(5), c.a.text(6), c.a.text(7),
                                                       c.a.text(8)));
     }},
    {"delphi_PLSendMediaToPlaylistExt",
     13,
     false,
     {I, T},
     "delphiMsg_PLMediaAddedToPlaylistExt",
     [](const Call& c) {
         // The first argument is declared Int, so it has already been checked as a number; its
         // text here is the decimal form CallArgs stored for it.
         c.answer(c.lib().Playlist().delphi_PLSendMediaToPlaylistExt(c.a.text(0), c.a.text(1)));
     }},
    {"delphi_PLcount",
     15,
     true,
     {},
     nullptr,
     [](const Call& c) { c.r.value = c.lib().Playlist().delphi_PLcount(); }},
    {"delphi_PLGetNbItems",
     16,
     false,
     {},
     "delphiMsg_PLNbItems",
     [](const Call& c) { c.answer(c.lib().Playlist().delphi_PLGetNbItems()); }},
    {"delphi_PLGetMediaInfo",
     17,
     false,
     {I, I, T},
     "delphiMsg_PLMediaInfo",
     [](const Call& c) {
         c.answer(c.lib().Playlist().delphi_PLGetMediaInfo(c.a.num(0), c.a.num(1), c.a.text(2)));
     }},
    {"delphi_MBGetMediaInfo",
     18,
     false,
     {I, I, T},
     "delphiMsg_MBMediaInfo",
     [](const Call& c) {
         c.answer(c.lib().Queries().delphi_MBGetMediaInfo(c.a.num(0), c.a.num(1), c.a.text(2)));
     }},
    {"delphi_PLRemoveMedia",
     19,
     false,
     {I, I},
     "delphiMsg_PLMediaRemoved",
     [](const Call& c) { c.answer(c.lib().Playlist().delphi_PLRemoveMedia(c.a.num(0), c.a.num(1))); }},
    {"delphi_PLSendMediaToPlaylist",
     20,
     false,
     {I, T, T, T, T, I},
     "delphiMsg_PLMediaAddedToPlaylist",
     [](const Call& c) {
         c.answer(c.lib().Playlist().delphi_PLSendMediaToPlaylist(c.a.num(0), c.a.text(1), c.a.text(2),
                                                                  c.a.text(3), c.a.text(4), c.a.num(5)));
     }},
    {"delphi_MBGetCDMediaType",
     14,
     false,
     {T},
     "delphiMsg_MBCDMediaType",
     [](const Call& c) { c.answer(c.lib().delphi_MBGetCDMediaType(c.a.text(0))); }},
    {"delphi_SYGetCDLetter",
     21,
     false,
     {},
     "delphiMsg_SYGetCDLetter",
     [](const Call& c) { c.answer(c.lib().Directories().delphi_SYGetCDLetter()); }},
    {"delphi_SYGetCDVolume",
     22,
     false,
     {},
     "delphiMsg_SYGetCDVolume",
     [](const Call& c) { c.answer(c.lib().Directories().delphi_SYGetCDVolume()); }},
    {"CdLetters",
     23,
     true,
     {},
     nullptr,
     [](const Call& c) { c.r.value = answerCallback("", c.lib().Directories().delphi_SYGetCDLetter()).arg; }},
    {"CdVolumes",
     24,
     true,
     {},
     nullptr,
     [](const Call& c) { c.r.value = answerCallback("", c.lib().Directories().delphi_SYGetCDVolume()).arg; }},
    {"delphi_MBCdParsing",
     25,
     false,
     {T, I},
     "delphiMsg_MBCdParsing",
     [](const Call& c) { c.answer(c.lib().delphi_MBCdParsing(c.a.text(0), c.a.num(1))); }},
    {"delphi_NAVGotoBanner", 26, false, {}, nullptr, [](const Call& c) { c.host.gotoBanner(); }},
    {"delphi_NAVToggleKeyboard", 27, false, {}, nullptr, [](const Call& c) { c.host.toggleKeyboard(); }},
    {"delphi_HitSpace", 28, false, {}, nullptr, [](const Call& c) { c.host.hitSpace(); }},
    {"delphi_RESetRegisterValue",
     29,
     false,
     {T, T, T, T, T},
     "delphiMsg_RESetRegisterValue",
     [](const Call& c) {
         // An exception from a store that refuses the write reaches invoke, which passes it to the
         // page as a BridgeError.
         c.answer(SetRegisterValue(c.host.registry(), c.host.trace(), c.a.text(0), c.a.text(1), c.a.text(2),
                                   c.a.text(3), c.a.text(4)));
     }},
    {"delphi_REGetRegisterValue",
     30,
     false,
     {T, T, T},
     "delphiMsg_REGetRegisterValue",
     [](const Call& c) {
         c.answer(GetRegisterValue(c.host.registry(), c.host.trace(), c.a.text(0), c.a.text(1), c.a.text(2)));
     }},
    {"delphi_NAGotoOpenInternet",
     31,
     false,
     {},
     "delphiMsg_NAGotoOpenInternet",
     [](const Call& c) { c.answer(c.host.showPopupViews() ? "1" : "0"); }},
    {"delphi_NARemoveOpenInternetPage",
     32,
     false,
     {},
     nullptr,
     [](const Call& c) { c.host.closeAllPopupViews(); }},
    {"delphi_RandomPlaylist",
     33,
     false,
     {},
     "delphiMsg_PlaylistRandomized",
     [](const Call& c) { c.answer(c.lib().Playlist().delphi_RandomPlaylist()); }},
    {"delphi_ApplicationClosed", 34, false, {}, nullptr, [](const Call& c) { c.host.applicationClosed(); }},
    {"delphi_CdAPlay", 35, false, {}, nullptr, [](const Call& c) { c.host.cdPlayer().Play(); }},
    {"delphi_CdANextTrack", 36, false, {}, nullptr, [](const Call& c) { c.host.cdPlayer().NextTrack(); }},
    {"delphi_CdAPreviousTrack",
     37,
     false,
     {},
     nullptr,
     [](const Call& c) { c.host.cdPlayer().PreviousTrack(); }},
    {"delphi_CdAStop", 38, false, {}, nullptr, [](const Call& c) { c.host.cdPlayer().Stop(); }},
    {"delphi_CdAPlayTrack",
     39,
     false,
     {U},
     nullptr,
     [](const Call& c) { c.host.cdPlayer().PlayTrack(static_cast<unsigned>(c.a.num(0))); }},
    {"delphi_cdAPause", 40, false, {}, nullptr, [](const Call& c) { c.host.cdPlayer().Pause(); }},
    {"delphi_CdASetCurrentPosition",
     41,
     false,
     {I},
     nullptr,
     [](const Call& c) { c.host.cdPlayer().SetCurrentPosition(c.a.num(0)); }},
    {"delphi_CtrlVolumeMaster",
     42,
     false,
     {I},
     nullptr,
     [](const Call& c) { c.host.mixer().SetMasterVolume(c.a.num(0)); }},
    {"delphi_CtrlVolumeMasterMute",
     43,
     false,
     {I},
     nullptr,
     [](const Call& c) { c.host.mixer().SetMasterMute(c.a.num(0) == 1); }},
    {"delphi_CtrlGetVolumeMaster",
     44,
     false,
     {},
     "delphiMsg_CtrlVolumeMaster",
     [](const Call& c) { c.answer(std::to_string(c.host.mixer().GetMasterVolume())); }},
    {"delphi_PLMoveMedia",
     46,
     false,
     {T, I, T, I},
     "delphi_MsgPlaylistMediaMoved",
     [](const Call& c) {
         // The first and third arguments are declared Text, so they are parsed here. A text that
         // is not a 32-bit integer throws "is not a number"; a boolean argument arrives as "True"
         // or "False" and is refused in the same way.
         c.lib().Playlist().delphi_PLMoveMedia(argumentInt(c.a.text(0)), c.a.num(1), argumentInt(c.a.text(2)),
                                               c.a.num(3));
         // The answer is "-1" whatever the move did.
         c.answer("-1");
     }},
    {"delphi_PLLoadPlaylist",
     47,
     false,
     {T, A},
     "delphiMsg_playlistLoaded",
     [](const Call& c) { c.answer(c.lib().Playlist().delphi_PLLoadPlaylist(c.a.text(0), c.a.anyIsOne())); }},
    {"delphi_PLSavePlaylist",
     48,
     false,
     {T},
     "delphiMsg_playlistSaved",
     [](const Call& c) { c.answer(c.lib().Playlist().delphi_PLSavePlaylist(c.a.text(0))); }},
    {"delphi_PLDuplicateMedia",
     50,
     false,
     {T, I},
     "delphi_MsgPlaylistMediaDuplicated",
     [](const Call& c) {
         // As in delphi_PLMoveMedia, the Text argument is parsed as an integer here and refused
         // when it is not one.
         c.answer(c.lib().Playlist().delphi_PLDuplicateMedia(argumentInt(c.a.text(0)), c.a.num(1)));
     }},
    {"delphi_SYGetDirectoryFiles",
     45,
     false,
     {T, T},
     "delphi_MsgSYGetDirectoryFiles",
     [](const Call& c) { c.answer(c.lib().Directories().SY_GetDirectoryFile(c.a.text(0), c.a.text(1))); }},
    {"delphi_MBAddAudio",
     49,
     false,
     {T, T, T},
     "delphiMsg_MBAudioAdded",
     [](const Call& c) { c.answer(c.lib().delphi_MBAddAudio(c.a.text(0), c.a.text(1), c.a.text(2))); }},
    {"delphi_MBAddVideo",
     51,
     false,
     {T, T, T},
     "delphiMsg_MBVideoAdded",
     [](const Call& c) { c.answer(c.lib().delphi_MBAddVideo(c.a.text(0), c.a.text(1), c.a.text(2))); }},
    {"delphi_MBAddPicture",
     52,
     false,
     {T, T, T},
     "delphiMsg_MBPictureAdded",
     [](const Call& c) { c.answer(c.lib().delphi_MBAddPicture(c.a.text(0), c.a.text(1), c.a.text(2))); }},
    {"delphi_MBClearAudio",
     53,
     false,
     {},
     "delphiMsg_MBAudioCleared",
     [](const Call& c) { c.answer(c.lib().delphi_MBClearAudio()); }},
    {"delphi_MBClearVideo",
     54,
     false,
     {},
     "delphiMsg_MBVideoCleared",
     [](const Call& c) { c.answer(c.lib().delphi_MBClearVideo()); }},
    {"delphi_MBClearPicture",
     55,
     false,
     {},
     "delphiMsg_MBPictureCleared",
     [](const Call& c) { c.answer(c.lib().delphi_MBClearPicture()); }},
    {"delphi_resizeWindow", 56, false, {}, nullptr, [](const Call& c) { c.host.resizeWindow(); }},
    {"delphi_maximizeWindow", 57, false, {}, nullptr, [](const Call& c) { c.host.maximizeWindow(); }},
    {"delphi_minimizeWindow", 58, false, {}, nullptr, [](const Call& c) { c.host.minimizeWindow(); }},
    {"delphi_startDragWindow", 59, false, {}, nullptr, [](const Call& c) { c.host.startDragWindow(); }},
    {"delphi_stopDragWindow", 60, false, {}, nullptr, [](const Call&) {}},
    {"delphi_MBPlayMedia",
     61,
     false,
     {I},
     nullptr,
     [](const Call& c) { c.lib().Playlist().delphi_MBPlayMedia(c.a.num(0)); }},
    {"delphi_SYGetScreenSaveActive",
     62,
     false,
     {},
     "delphiMsg_SYGetScreenSaveActive",
     [](const Call& c) { c.answer(c.host.screenSaverActive() ? "1" : "0"); }},
    {"delphi_SYSetScreenSaveActive",
     63,
     false,
     {T},
     nullptr,
     [](const Call& c) { c.host.setScreenSaverActive(c.a.text(0) == "1"); }},
    // What the page plays, for the desktop's media controls (the navigator answers them by calling
    // the page's player functions): status, title, artist, album, length and position in
    // milliseconds, the page's name for the title, its picture's address, and what the page can do
    // (1 next, 2 previous, 4 seek).
    {"delphi_SYNowPlaying",
     64,
     false,
     {T, T, T, T, I, I, T, T, I},
     nullptr,
     [](const Call& c) { c.host.nowPlaying(nowPlayingOf(c.a)); }},
};

// The text of a value of any kind is written a level at a time, deeper levels by deeper calls: a page's
// value nested far deeper than any page means (JSON.stringify writes any depth) is refused before that.
constexpr int kDeepestArgument = 64;

// Walks the value with an explicit stack, so the check itself never recurses however deep the
// input goes. The top value is at depth 1, and scalars never count. Example with levels 1: [[1]]
// pushes the inner array at depth 2, which is structured and deeper than 1, so the answer is true.
// With 64 levels, 65 nested arrays or objects are refused.
bool nestsDeeperThan(const json& value, int levels) {
    std::vector<std::pair<const json*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [v, depth] = pending.back();
        pending.pop_back();
        if (!v->is_structured()) continue;
        if (depth > levels) return true;
        for (const json& inner : *v) pending.emplace_back(&inner, depth + 1);
    }
    return false;
}

}  // namespace

// texts_ and ints_ each get exactly one entry per argument, so text(i) and num(i) follow the
// argument positions. A Text argument's number is 0, and an Int argument's text is its decimal
// form. A wrong argument count is refused before any argument is converted.
CallArgs::CallArgs(std::string_view member, const std::vector<ArgKind>& kinds, const json& raw) {
    if (!raw.is_array()) throw BridgeError("the arguments are not a list");
    if (raw.size() != kinds.size())
        throw BridgeError(std::string(member) + " takes " + std::to_string(kinds.size()) + " argument(s), " +
                          std::to_string(raw.size()) + " given");
    for (size_t i = 0; i < raw.size(); ++i) {
        switch (kinds[i]) {
            case ArgKind::Text:
                texts_.push_back(argumentText(raw[i])), ints_.push_back(0);
                break;
            case ArgKind::Int:
                ints_.push_back(argumentInt(raw[i])), texts_.push_back(std::to_string(ints_.back()));
                break;
            case ArgKind::UInt: {
                // Checked after conversion, so -1 and true, which argumentInt turns into -1, are
                // both refused.
                const int v = argumentInt(raw[i]);
                if (v < 0) throw BridgeError("a track number cannot be negative");
                ints_.push_back(v), texts_.emplace_back(std::to_string(v));
                break;
            }
            case ArgKind::Any:
                if (nestsDeeperThan(raw[i], kDeepestArgument))
                    throw BridgeError("a value is nested deeper than " + std::to_string(kDeepestArgument) +
                                      " levels");
                // A string is kept as it is and any other value as its JSON text. Only an integer
                // gives a number; a float gives 0.
                texts_.push_back(raw[i].is_string() ? raw[i].get<std::string>() : raw[i].dump());
                ints_.push_back(raw[i].is_number_integer() ? raw[i].get<int>() : 0);
                // Set again by each Any argument, so it reflects the last one. The values 1, 1.0
                // and "1" count as one; true does not, since a boolean is not a JSON number.
                anyIsOne_ = (raw[i].is_number() && raw[i].get<double>() == 1.0) ||
                            (raw[i].is_string() && raw[i].get<std::string>() == "1");
                break;
        }
    }
}

// answerCallback removes line breaks and undoes the script-string escaping before the text is
// queued under the member's callback name.
void Call::answer(std::string_view text) const {
    r.callbacks.push_back(answerCallback(member.callback, text));
}

// Queues the member's callback with no argument, so the page function is called without one.
void Call::notify() const {
    r.callbacks.push_back({member.callback, std::nullopt});
}

const std::vector<Member>& interfaceMembers() {
    return kMembers;
}

// An exact, case-sensitive comparison, taken in table order.
const Member* findMember(std::string_view name) {
    for (const Member& m : kMembers)
        if (name == m.name) return &m;
    return nullptr;
}

// true and false become "True" and "False". A whole float under 1e15 in size is written as an
// integer, so 3.0 gives "3" while 2.5 stays "2.5"; that bound keeps the cast to long long in
// range. null, arrays and objects throw a BridgeError.
std::string argumentText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return std::to_string(static_cast<long long>(d));
        return value.dump();
    }
    throw BridgeError(value.is_null() ? "a value is missing (null)" : "an object is not a text");
}

// true gives -1 and false gives 0. A string must parse as a 32-bit integer. A number is
// range-checked before the cast, so 3e9 is refused, and it is rounded with nearbyint in the
// current rounding mode, where 2.5 gives 2 under the default mode.
int argumentInt(const json& value) {
    double d = 0;
    if (value.is_number()) {
        d = value.get<double>();
    } else if (value.is_boolean()) {
        return value.get<bool>() ? -1 : 0;
    } else if (value.is_string()) {
        if (auto parsed = text::parseInt32(value.get<std::string>())) return *parsed;
        // The text is made valid UTF-8 before it is cut to 40 characters and again after the cut,
        // so the message always holds valid text.
        throw BridgeError(
            "\"" + text::toValidUtf8(text::utf8Prefix(text::toValidUtf8(value.get<std::string>()), 40)) +
            "\" is not a number");
    } else {
        throw BridgeError(value.is_null() ? "a number is missing (null)" : "an object is not a number");
    }
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        throw BridgeError("the number is out of range");
    return static_cast<int>(std::nearbyint(d));
}

// An unknown name throws before any tracing. Properties are traced with a Get_ prefix, for example
// "TTvlmBrowserToDelphi.Get_ApplicationPath.begin". delphi_ApplicationClosed is never traced, and
// the end line is written only when the call succeeds.
CallResult TTvlmBrowserToDelphi::invoke(std::string_view name, const json& args) {
    const Member* m = findMember(name);
    if (m == nullptr) throw BridgeError("window.external has no member " + std::string(name));
    const platform::TraceFn trace = host_.trace();
    const bool traced = std::string_view(m->name) != "delphi_ApplicationClosed";
    const std::string prefix = std::string("TTvlmBrowserToDelphi.") + (m->property ? "Get_" : "") + m->name;
    if (traced && trace) trace(prefix + ".begin");
    CallResult result;
    try {
        const CallArgs arguments(m->name, m->args, args);
        m->handler(Call{host_, *m, arguments, result});
    } catch (const BridgeError&) {
        // A BridgeError passes as it is; another std::exception becomes a BridgeError with the
        // same message. Exceptions of other types pass through unchanged.
        throw;
    } catch (const std::exception& e) {
        throw BridgeError(e.what());
    }
    if (traced && trace) trace(prefix + ".end");
    return result;
}

}  // namespace vlm::bridge
