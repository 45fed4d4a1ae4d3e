#include "navigator/shell/BridgeConnection.h"

#include <gtkmm.h>

#include <random>

#include "navigator/library/TVlmmediabib.h"
#include "navigator/shell/TnavForm.h"
#include "navigator/web/PageAgent.h"

namespace vlm::shell {

namespace {

using nlohmann::json;

// A line of script for the calling page as data: name() or name('text'), the text decoded as the
// page's script parser would; anything else goes as script. Only script text made elsewhere (a
// launch function, the scan's progress) comes this way; the members' answers are data already.
json asCallback(const std::string& line) {
    const auto open = line.find('(');
    if (open == std::string::npos || open == 0 || line.back() != ')') return {{"script", line}};
    const std::string fn = line.substr(0, open);
    for (char c : fn)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return {{"script", line}};
    const std::string inside = line.substr(open + 1, line.size() - open - 2);
    if (inside.empty()) return {{"fn", fn}, {"args", json::array()}};
    if (inside.size() < 2 || inside.front() != '\'' || inside.back() != '\'') return {{"script", line}};
    std::string value;
    for (size_t i = 1; i + 1 < inside.size(); ++i) {
        char c = inside[i];
        if (c == '\'') return {{"script", line}};  // not one string literal
        if (c == '\\' && i + 2 < inside.size()) c = inside[++i];
        value += c;
    }
    return {{"fn", fn}, {"args", json::array({value})}};
}

}  // namespace

void BridgeConnection::collect(const std::string& line) {
    collected_.push_back(asCallback(line));
}

void BridgeConnection::collect(const bridge::PageCallback& callback) {
    collected_.push_back(
        {{"fn", callback.fn}, {"args", callback.arg ? json::array({*callback.arg}) : json::array()}});
}

BridgeConnection::BridgeConnection(TnavForm& form) : form_(form), bridge_(*this) {}

std::string BridgeConnection::membersJson() {
    json members = json::array();
    for (const bridge::Member& m : bridge::interfaceMembers()) members.push_back({m.name, m.property});
    return members.dump();
}

void BridgeConnection::documentReplaced() {
    // What the old page played stopped with it.
    form_.nowPlaying({});
    if (!inCall_ || callerGone_) return;
    // The page that waits in the call is gone (it crashed or was navigated away): what the call
    // still produces for the main page goes to the new one, and the new one may be asked things.
    callerGone_ = true;
    form_.mainView().setPageWaiting(false);
}

std::string BridgeConnection::onCall(const std::string& member, const std::string& arguments) {
    json out;
    // A call still running for a page that is gone does not keep its successor out.
    if (inCall_ && !callerGone_) return json{{"error", "the navigator is busy with another call"}}.dump();
    inCall_ = true;
    callerGone_ = false;
    collected_.clear();
    form_.mainView().setPageWaiting(true);
    try {
        const bridge::CallResult result = bridge_.invoke(member, json::parse(arguments));
        // Each callback goes through the main page's script execution: traced, and collected here.
        for (const bridge::PageCallback& cb : result.callbacks) form_.CallMainPage(cb);
        out = {{"callbacks", json(collected_)}};
        if (result.value) out["ret"] = *result.value;
    } catch (const bridge::BridgeError& e) {
        out = {{"error", e.what()}};
    } catch (const json::exception&) {
        out = {{"error", "the call could not be read"}};
    } catch (const std::exception& e) {
        out = {{"error", e.what()}};
    }
    if (!callerGone_) form_.mainView().setPageWaiting(false);
    inCall_ = false;
    callerGone_ = false;
    collected_.clear();
    form_.runAfterBridgeCall();
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string BridgeConnection::callByHand(const std::string& member,
                                         const std::vector<std::string>& arguments) {
    const bridge::CallResult result = bridge_.invoke(member, json(arguments));
    if (result.value) return *result.value;
    if (result.callbacks.empty()) return {};
    const bridge::PageCallback& answer = result.callbacks.front();
    return answer.arg.value_or(answer.fn + "()");
}

platform::TraceFn BridgeConnection::trace() {
    return [this](std::string_view line) { form_.LogWrite(line); };
}

platform::RegistryStore& BridgeConnection::registry() {
    return form_.registry();
}
library::TVlmmediabib& BridgeConnection::library() {
    return form_.library();
}
std::string BridgeConnection::version() {
    return VLM_VERSION ".0";
}
std::string BridgeConnection::applicationPath() {
    return form_.folders().programFolder;
}

void BridgeConnection::showInformation(const std::string& text) {
    Gtk::MessageDialog box(form_, text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
    box.run();
}

void BridgeConnection::quitNavigator() {
    form_.QuitNavigator();
}
void BridgeConnection::gotoBanner() {
    form_.ActionFocusBandeau();
}

void BridgeConnection::toggleKeyboard() {
    if (form_.OpenKeyboard)
        form_.OpenKeyboard();
    else
        form_.LogWrite("TnavForm.OpenKeyboard : no on-screen keyboard");
}

void BridgeConnection::hitSpace() {
    form_.HitSpace();
}
bool BridgeConnection::showPopupViews() {
    return form_.ShowPopupViews() == 1;
}
void BridgeConnection::closeAllPopupViews() {
    form_.CloseAllPopupViews();
}
void BridgeConnection::applicationClosed() {
    form_.ApplicationClosed();
}
void BridgeConnection::resizeWindow() {
    form_.unmaximize();
}
void BridgeConnection::maximizeWindow() {
    form_.maximize();
}
void BridgeConnection::minimizeWindow() {
    form_.iconify();
}

void BridgeConnection::startDragWindow() {
    int x = 0, y = 0;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gdk_device_get_position(pointer, nullptr, &x, &y);
    form_.begin_move_drag(1, x, y, GDK_CURRENT_TIME);
}

bool BridgeConnection::screenSaverActive() {
    return form_.screenSaver().active();
}
void BridgeConnection::setScreenSaverActive(bool on) {
    form_.screenSaver().setActive(on);
}

void BridgeConnection::nowPlaying(const bridge::NowPlaying& now) {
    form_.nowPlaying(now);
}

int FormDevices::GetMasterVolume() {
    if (const std::optional<int> percent = form_.masterVolume().GetMasterVolume()) return *percent;
    throw bridge::BridgeError("the master volume is not available: no sound server answers");
}

// The page is not told whether the mixer took the volume: it reads it back when it wants to know.
void FormDevices::SetMasterVolume(int percent) {
    form_.masterVolume().SetMasterVolume(percent);
}

void FormDevices::SetMasterMute(bool mute) {
    form_.masterVolume().SetMasterMute(mute);
}

void FormDevices::Play() {
    form_.library().CdPlayer().delphi_CdAPlay();
}

void FormDevices::NextTrack() {
    form_.library().CdPlayer().delphi_CdANextTrack();
}

void FormDevices::PreviousTrack() {
    form_.library().CdPlayer().delphi_CdAPreviousTrack();
}

void FormDevices::Stop() {
    form_.library().CdPlayer().delphi_CdAStop();
}

void FormDevices::PlayTrack(unsigned track) {
    form_.library().CdPlayer().delphi_CdAPlayTrack(track);
}

void FormDevices::Pause() {
    form_.library().CdPlayer().delphi_cdAPause();
}

void FormDevices::SetCurrentPosition(int milliseconds) {
    form_.library().CdPlayer().delphi_CdASetCurrentPosition(milliseconds);
}

}  // namespace vlm::shell
