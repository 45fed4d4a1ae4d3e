/*
 * Holds the menu bar as a static table, turns captions into the form the toolkit shows, and runs a
 * chosen action through a MenuActionHost. The window looks up each item's caption with menuCaption
 * and toolkitCaption and passes the item's action name to runMenuAction. Modal dialogs run inside
 * a HookOff, so the host's hook is off only while they are open.
 */
#include "navigator/shell/ShellMenus.h"

#include <array>

namespace vlm::shell {

namespace {

MenuItem item(std::string_view caption, std::string_view action, std::string_view ident) {
    return {caption, action, ident};
}

MenuItem separator() {
    return {};
}

}  // namespace

const std::vector<Menu>& shellMenus() {
    // The table is built once on the first call and returned by reference. The "Favoris" menu
    // starts hidden, and its first three items have no built-in caption, so only the language
    // table gives them text.
    static const std::vector<Menu> menus = {
        {"Fichier",
         "K00001",
         {item("Ouvrir une URL", "AcBrowseUrl", "K00016"), separator(),
          MenuItem{
              "Liste de lecture",
              "",
              "K00006",
              {item("Ouvrir", "AcLoadPlayList", "K00007"), item("Enregistrer", "AcSavePlayList", "K00008")}},
          separator(), item("&Quitter", "FileExit1", "K00009")}},
        {"Bibliothèque",
         "K00002",
         {item("Ajouter à la bibliothèque...", "AcAddToMediaBib", "K00010"),
          item("Vider la bibliothèque", "AcDeleteMediaBib", "K00011")}},
        {"Outils",
         "K00003",
         {item("Option VelmoTv navigator", "AcZuzorizIdudoduvoOption", "K00012"), separator(),
          item("Mon compte", "AcMonCompte", "K00014"), separator(),
          item("Mettre à jour VelmoTV navigator", "acMettreaJour", "K00015")}},
        {"Favoris",
         "K00004",
         {item("", "AcAddToFavorite", "K00017"), item("", "AcOrganizeFavorite", "K00018"),
          item("", "AcRefreshFavorite", "K00019"), separator()},
         false},
        {"Aide",
         "K00005",
         {item("Aide VelmoTV navigator", "AchelpZuzorizIdudoduvo", "K00005"),
          item("Forum", "AcForum", "K00020"), separator(), item("Suggérer à un ami", "AcToFriend", "K00021"),
          item("Envoyer vos réactions sur le produit", "AcSendComment", "K00022"), separator(),
          item("A propos", "AcAbout", "K00023")}},
        {"Developpement", "", {item("OpenInternet", "", "")}},
    };
    return menus;
}

std::string menuCaption(std::string_view ident, std::string_view caption, const LangText& langText) {
    // With no ident or no language function, the built-in caption is shown, as for the item under
    // "Developpement".
    if (ident.empty() || !langText) return std::string(caption);
    return langText(ident, caption);
}

std::string toolkitCaption(std::string_view caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // "_" is doubled so that the toolkit shows it. "&&" gives "&", "&" before any other
        // character becomes "_", and a trailing "&" is dropped: "&Quitter" gives "_Quitter", and
        // "a_b" gives "a__b".
        if (caption[i] == '_') {
            out += "__";
        } else if (caption[i] != '&') {
            out += caption[i];
        } else if (i + 1 < caption.size()) {
            out += caption[i + 1] == '&' ? '&' : '_';
            // Skips the second "&" of a pair so that it is not read as a new access-key mark.
            if (caption[i + 1] == '&') ++i;
        }
    }
    return out;
}

bool runMenuAction(std::string_view action, MenuActionHost& host) {
    if (action == "AcBrowseUrl") {
        std::optional<std::string> address;
        {
            // The hook comes back on when this block ends, before the new tab opens.
            HookOff off(host);
            address = host.askAddress();
        }
        if (address) host.openInNewTab(*address);
    } else if (action == "AcLoadPlayList") {
        if (auto file = host.chooseListToOpen()) host.loadPlayList(*file);
    } else if (action == "AcSavePlayList") {
        if (auto file = host.chooseListToSave()) host.savePlayList(*file);
    } else if (action == "FileExit1") {
        host.closeMainWindow();
    } else if (action == "AcAddToMediaBib") {
        {
            HookOff off(host);
            host.selectMainTableSet();
            host.showAddToLibrary();
        }
        // This call runs after the dialog has closed and the hook is back on.
        host.callMainPage("delphiMsg_MBHardDiskParsing()");
    } else if (action == "AcDeleteMediaBib") {
        host.showClearLibrary();
    } else if (action == "AcZuzorizIdudoduvoOption") {
        HookOff off(host);
        host.showOptions();
    } else if (action == "acMettreaJour") {
        if (host.currentPageIsNavigatorPage()) host.callMainPage("delphiMsg_UpdateNavigator()");
    } else if (action == "AcAbout") {
        // A navigator page shows its own about box; other pages get the modal dialog.
        if (host.currentPageIsNavigatorPage()) {
            host.callMainPage("delphiMsg_AboutBox()");
        } else {
            HookOff off(host);
            host.showAboutBox();
        }
    } else {
        // Names with no behaviour are still known actions and return true; any other name,
        // including an empty one, returns false.
        static constexpr std::array<std::string_view, 9> kWithoutBehaviour = {
            "AcMonCompte",     "AchelpZuzorizIdudoduvo", "AcFaq",
            "AcForum",         "AcSendComment",          "AcToFriend",
            "AcAddToFavorite", "AcOrganizeFavorite",     "AcRefreshFavorite"};
        for (std::string_view name : kWithoutBehaviour)
            if (name == action) return true;
        return false;
    }
    return true;
}

}  // namespace vlm::shell
