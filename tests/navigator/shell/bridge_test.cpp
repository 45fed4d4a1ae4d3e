// window.external on real pages: the call, its callback and its errors, who may use it, and values
// that must arrive exactly without running anything.

#include "ShellFixture.h"
#include "navigator/library/PlayList.h"
#include "navigator/library/TVlmmediabib.h"
#include "navigator/shell/BridgeConnection.h"
#include "support/Mp3Fixture.h"
#include "support/ScopedEnv.h"

#include <gmock/gmock.h>

namespace vlm::shell {
namespace {

using namespace testing;

struct HalfVolume : bridge::Mixer {
    int GetMasterVolume() override { return 50; }
    void SetMasterVolume(int) override {}
    void SetMasterMute(bool) override {}
};

class Bridge : public MainWindow {
protected:
    // A page of the program's own, declaring the interface: it stays in the main view.
    void openServicePage(const std::string& extraHead = "", const std::string& body = "") {
        // The head marks the page with the VLMINTERFACE meta and swaps every callback the tests
        // expect for a recorder that pushes "name:" and its arguments joined by "|". A volume
        // callback given 50 therefore leaves "delphiMsg_CtrlVolumeMaster:50" in window.log.
        showOwnNavigatorPage("bridge.html",
                             "<meta name='VLMINTERFACE' content='IVELMOTV'><script>window.log = [];"
                             "function record(name) { return (...a) => log.push(name + ':' + a.join('|')); }"
                             "for (const f of ['delphiMsg_CtrlVolumeMaster', 'delphiMsg_MBClearPlayList',"
                             "'delphi_MsgPlaylistMediaMoved', 'delphiMsg_REGetRegisterValue', "
                             "'delphiMsg_RESetRegisterValue', 'delphiMsg_playlistLoaded',"
                             "'delphiMsg_SYGetScreenSaveActive']) window[f] = record(f);</script>" +
                                 extraHead,
                             body);
        // The interface name must come from the meta tag before any test runs. Otherwise every
        // later call would fail for want of window.external rather than for the reason under test.
        ASSERT_EQ(form->browsers().Get(0).list->strInterface(), "IVELMOTV");
    }
    // Runs the statements in the page and returns what they leave in window.log, as JSON text.
    std::string run(const std::string& statements) {
        // The log is emptied first, so the result holds only this call's entries. Any thrown
        // script error becomes the single entry "error". evalSync answers in JSON, so it is parsed
        // once to get the string that JSON.stringify built.
        return nlohmann::json::parse(
                   form->mainView().evalSync("log.length = 0; try { " + statements +
                                             " } catch (e) { log.push('error'); } JSON.stringify(log)"))
            .get<std::string>();
    }
    // The fixture owns the mixer. The bridge receives only its address, which stays valid for the
    // whole test.
    HalfVolume mixer;
};

TEST_F(Bridge, TheCallbackRunsBeforeTheNextStatementAndPropertiesAreText) {
    start();
    openServicePage();
    // Without this mixer the volume call has to reach a sound server, as the next test shows.
    form->bridge().setMixer(&mixer);
    // "after" comes after the callback's entry, so the callback ran inside the call itself and not
    // later from the event loop.
    EXPECT_EQ(run("window.external.delphi_CtrlGetVolumeMaster(); log.push('after');"),
              R"(["delphiMsg_CtrlVolumeMaster:50","after"])");
    // The callback's argument travels as quoted script text, '50', and not as a bare number.
    EXPECT_EQ(count("execute : delphiMsg_CtrlVolumeMaster('50')"), 1);
    // delphi_PLcount is a property holding text, not a function to call.
    EXPECT_EQ(run("log.push(window.external.ApplicationPath, window.external.CurrentNavigatorVersion,"
                  "typeof window.external.delphi_PLcount);"),
              R"(["C:\\prog\\","1.0.0.0","string"])");
    // A callback given no arguments still logs its name, with nothing after the colon.
    EXPECT_EQ(run("window.external.delphi_MBClearPlayList();"), R"(["delphiMsg_MBClearPlayList:"])");
    // The move answers through a callback with another name, and that callback receives -1.
    EXPECT_EQ(run("window.external.delphi_PLMoveMedia('1', 0, '2', 0);"),
              R"(["delphi_MsgPlaylistMediaMoved:-1"])");
}

TEST_F(Bridge, BadArgumentsAndMissingDevicesAreScriptErrorsWithoutCallback) {
    start();
    openServicePage();
    // The trace log keeps growing through the test, so the begin count is read first and compared
    // afterwards.
    const int before = count("TTvlmBrowserToDelphi.delphi_MBLoadFolderData.begin");
    // 'abc' where a number is wanted makes the call throw in the page.
    EXPECT_EQ(run("window.external.delphi_MBLoadFolderData('abc', '', 'ALBUM', '', 'TITLE', '', 0);"),
              R"(["error"])");
    // The method was entered once more but never reached its end, so no callback could have
    // followed.
    EXPECT_EQ(count("TTvlmBrowserToDelphi.delphi_MBLoadFolderData.begin"), before + 1);
    EXPECT_EQ(count("TTvlmBrowserToDelphi.delphi_MBLoadFolderData.end"), 0);
    // Each bad call is listed here: too few registry arguments, null, an object, and one argument
    // too many. Each must throw, and a failure prints the call that did not.
    for (const char* call : {"window.external.delphi_REGetRegisterValue('HKEY_CURRENT_USER', 'x')",
                             "window.external.delphi_AddLog(null)", "window.external.delphi_AddLog({})",
                             "window.external.delphi_AddLog('a', 'b')"})
        EXPECT_EQ(run(std::string(call) + ";"), R"(["error"])") << call;
    {
        // No sound server to ask: no volume to give.
        test::ScopedEnv noServer("PULSE_SERVER", "unix:/nonexistent/native");
        // No mixer is set in this test, so the bridge has to ask the server named by PULSE_SERVER.
        // While the scope lasts, that server cannot be reached.
        EXPECT_EQ(run("window.external.delphi_CtrlGetVolumeMaster();"), R"(["error"])");
    }
    // A huge text is only a long text; a page may call again from inside its callback.
    EXPECT_EQ(
        run("window.external.delphi_SYSetScreenSaveActive('x'.repeat(10 * 1024 * 1024)); log.push('done');"),
        R"(["done"])");
    // The replaced callback calls the bridge again until the log holds three entries. Three "0"s
    // prove that the nested calls worked and that none was lost.
    EXPECT_EQ(run("window.delphiMsg_SYGetScreenSaveActive = (v) => { log.push(v);"
                  "  if (log.length < 3) window.external.delphi_SYGetScreenSaveActive(); };"
                  "window.external.delphi_SYGetScreenSaveActive();"),
              R"(["0","0","0"])");
}

TEST_F(Bridge, ScreenSaverRegistryAndPlayListFromThePage) {
    start();
    openServicePage();
    // '1' as text turns the screen saver on.
    run("window.external.delphi_SYSetScreenSaveActive('1');");
    EXPECT_TRUE(form->screenSaver().active());
    // 'yes' is not read as true and turns it off.
    run("window.external.delphi_SYSetScreenSaveActive('yes');");
    EXPECT_FALSE(form->screenSaver().active());
    // A script number 1 counts the same as the text '1'.
    run("window.external.delphi_SYSetScreenSaveActive(1);");
    EXPECT_TRUE(form->screenSaver().active());
    EXPECT_EQ(run("window.external.delphi_SYGetScreenSaveActive();"),
              R"(["delphiMsg_SYGetScreenSaveActive:1"])");
    // The state is reset through the form directly, not through the page.
    form->screenSaver().setActive(false);

    // Root and path names in lower case are still found. The answer "0010" is the three-digit
    // count "001" followed by the value "0".
    EXPECT_EQ(run("window.external.delphi_REGetRegisterValue('hkey_current_user',"
                  "'\\\\software\\\\velmo.tv\\\\navigator\\\\navig', 'focusactive');"),
              R"(["delphiMsg_REGetRegisterValue:0010"])");
    // Writing under this key answers -1 through the callback. The call does not throw.
    EXPECT_EQ(
        run("window.external.delphi_RESetRegisterValue('', '\\\\Software\\\\None', 'v', 'REG_SZ', 'x');"),
        R"(["delphiMsg_RESetRegisterValue:-1"])");

    // The page loads this file as C:\two.m3u, so dir is the folder it sees as C:\. The list holds
    // two entries.
    vlm::test::writeFile(dir / "two.m3u", "#EXTM3U\n#EXTINF:10,A\nC:\\a.mp3\n#EXTINF:10,B\nC:\\b.mp3\n");
    // Empty files are enough for both entries' paths to exist.
    vlm::test::writeFile(dir / "a.mp3", "");
    vlm::test::writeFile(dir / "b.mp3", "");
    auto entries = [this] { return run("log.push(window.external.delphi_PLcount);"); };
    // Appending works with the number 1 and with the text '1'. After two loads the list holds four
    // entries.
    for (const char* append : {"1", "'1'"})
        run(std::string("window.external.delphi_PLLoadPlaylist('C:\\\\two.m3u', ") + append + ");");
    const std::string four = entries();
    // 0 replaces the list, leaving this file's two entries.
    run("window.external.delphi_PLLoadPlaylist('C:\\\\two.m3u', 0);");
    const std::string two = entries();
    EXPECT_NE(four, two);
    // Behind the three-digit count, "0012" reads 2 and "0014" reads 4.
    EXPECT_EQ(two, R"(["0012"])");
    EXPECT_EQ(four, R"(["0014"])");
}

TEST_F(Bridge, HostileValuesArriveExactlyAndRunNothing) {
    start();
    openServicePage();
    // The text carries a quote, backslashes, a statement of its own, a U+2028 line separator and a
    // non-ASCII letter. Each of these could end or break a quoted script literal.
    const std::string hostile = "l'a\\\\b\\\\'c');window.pwned=1;//\u2028é";
    registry.createKey(platform::RootKey::CurrentUser, "\\Software\\T");
    // The trailing CRLF before "end" must not reach the page.
    registry.writeString(platform::RootKey::CurrentUser, "\\Software\\T", "v", hostile + "\r\nend");
    const std::string got = run("window.external.delphi_REGetRegisterValue('', '\\\\Software\\\\T', 'v');");
    const auto parsed = nlohmann::json::parse(got);
    // Exactly one entry means the value neither split the callback nor started other calls.
    ASSERT_EQ(parsed.size(), 1u) << got;
    const std::string value = parsed[0].get<std::string>();
    // This skips "name:" and the count. The remainder must equal the stored text with its CRLF
    // removed.
    EXPECT_EQ(value.substr(value.find(':') + 1 + 3), hostile + "end");  // after the three-digit count
    // The text never ran as script, so window.pwned was never set.
    EXPECT_EQ(form->mainView().evalSync("typeof window.pwned"), "\"undefined\"");
}

TEST_F(Bridge, DocumentAnswersArriveAsTheirScriptTextStandsFor) {
    start();
    // Each name is an artist and the title of its own file; the page must see every one as tagged.
    const std::vector<std::string> names = {"L'été",     "AC\\DC", "back\\'s",         "a\\\\b",
                                            "</script>", "x\\",    "rock 😀 \U0001F3B8"};
    // Each song i gets one name as both TIT2 and TPE1, followed by 20 MPEG frames so that it reads
    // as audio.
    for (std::size_t i = 0; i < names.size(); ++i)
        vlm::test::writeFile(dir / "Music" / ("song" + std::to_string(i) + ".mp3"),
                             vlm::test::id3v2Tag({{"TIT2", vlm::test::textFrame(names[i])},
                                                  {"TPE1", vlm::test::textFrame(names[i])}}) +
                                 vlm::test::mpegFrames(20));
    // Both load callbacks parse their XML argument and walk its ROW elements. Parent rows save
    // their IDENT values in window.artists and log ARTISTNAME. Folder rows log TITLE|ARTIST.
    openServicePage(
        "<script>const rows = (d) => [...new DOMParser().parseFromString(d, "
        "'text/xml').querySelectorAll('ROW')];"
        "window.delphiMsg_MBAudioAdded = () => {};"
        "window.delphiMsg_MBParentFolderDataLoaded = (d) => {"
        "  window.artists = rows(d).map(r => r.getAttribute('IDENT'));"
        "  for (const r of rows(d)) log.push(r.getAttribute('ARTISTNAME')); };"
        "window.delphiMsg_MBFolderDataLoaded = (d) => {"
        "  for (const r of rows(d)) log.push(r.getAttribute('TITLE') + '|' + r.getAttribute('ARTIST')); };"
        "</script>");
    run("window.external.delphi_MBAddAudio('C:\\\\Music\\\\', '1', '0');");
    run("window.external.delphi_MBConfigure('ARTIST', 'AUDIOFILE');");
    // The artists are the ARTISTNAME values of the parent rows, in row order.
    const auto artists =
        nlohmann::json::parse(run("window.external.delphi_MBLoadParentFolderData(20, '', 0, '');"))
            .get<std::vector<std::string>>();
    // The library promises no order, only that each name arrives exactly as it was tagged.
    EXPECT_THAT(artists, ::testing::UnorderedElementsAreArray(names));
    // window.artists[i] and artists[i] come from the same row i, so each IDENT is paired with its
    // own name.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string titles =
            run("window.external.delphi_MBLoadFolderData(20, '', 'ARTIST', window.artists[" +
                std::to_string(i) + "], 'TITLE', '', 0);");
        const auto got = nlohmann::json::parse(titles).get<std::vector<std::string>>();
        ASSERT_EQ(got.size(), 1u) << titles;
        // One row comes back, and its title and artist both equal the name of the artist that was
        // asked for.
        EXPECT_EQ(got[0], artists[i] + "|" + artists[i]);
    }
    // The file keeps the page form: every apostrophe and backslash after a backslash.
    const std::string file = vlm::test::readFile(dir / "prog" / "CurrentXmltransfert.xml");
    EXPECT_NE(file.find("TITLE=\"x\\\\\""), std::string::npos) << file;
}

TEST_F(Bridge, OnlyTheMainViewsOwnPageDeclaringTheInterfaceGetsIt) {
    start();
    // The frame reports what it sees of window.external through a variable on its parent page.
    openServicePage("",
                    "<iframe srcdoc=\"<script>parent.frameSaw = typeof (window.external || {}).delphi_AddLog;"
                    "</script>\"></iframe>");
    // A srcdoc frame loads after the page does, so the test waits for its script to run.
    ASSERT_TRUE(
        waitUntil([this] { return form->mainView().evalSync("typeof window.frameSaw") != "\"undefined\""; }));
    // The frame, inside the program's own page, still gets no delphi_AddLog.
    EXPECT_EQ(form->mainView().evalSync("window.frameSaw"), "\"undefined\"");
    EXPECT_EQ(form->mainView().evalSync("typeof window.external.delphi_AddLog"), "\"function\"");
    // No interface declared: no window.external at all.
    showOwnNavigatorPage("plain-nav.html", "");
    // The page is the program's own but has no VLMINTERFACE meta.
    EXPECT_EQ(form->mainView().evalSync("typeof window.external"), "\"undefined\"");
    // A pop-up view and a page of another origin, even declaring it, are refused.
    const int view = form->OpenPopupView();
    // bridge-foreign.html comes from the page server, not from the program's folder.
    form->NavigateTo(view, pages().url("bridge-foreign.html"));
    ASSERT_TRUE(waitUntil([&] { return loaded(view); }));
    EXPECT_EQ(form->browsers().Get(view).browser->evalSync("typeof (window.external || {}).delphi_AddLog"),
              "\"undefined\"");
    form->NavigateTo(0, pages().url("bridge-foreign.html"));
    // The foreign page does not stay in the main view: it ends up in a third view, index 2.
    ASSERT_TRUE(waitUntil([&] { return form->browsers().Count() == 3 && loaded(2); }));
    EXPECT_EQ(count("foreign page call"), 0);
    // Neither a call from the foreign page nor any delphi_AddLog reached the program.
    EXPECT_EQ(count("TTvlmBrowserToDelphi.delphi_AddLog"), 0);
}

}  // namespace
}  // namespace vlm::shell
