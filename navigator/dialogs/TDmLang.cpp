/*
 * Keeps the program's interface texts in a CdMl table of identifier, language code and message.
 * DataModuleCreate must run first: it resets the language to French and opens the table file from
 * the program folder, or creates it and fills it with built-in texts in three languages.
 * GetLangText searches by identifier and current language and falls back to the caller's text on a
 * miss or error. The before-post hook refuses every language code but FR, DE and UK.
 */
#include "navigator/dialogs/TDmLang.h"

#include <exception>
#include <stdexcept>
#include <vector>

#include "platform/drives/ProgramFolder.h"

namespace vlm::dialogs {

namespace {

using library::FieldType;
using library::Table;
using library::Value;

// The trailing blank is part of the message passed both to onError and to the exception.
constexpr std::string_view kBadLanguage = "Erreur, langue Incorrecte ";

// Each row becomes three table rows, one per language.
struct DefaultRow {
    std::string_view ident;
    std::string_view fr;
    std::string_view de;
    std::string_view uk;
};

// The blanks in the German K00017 and K00037 are part of the texts as shipped.
constexpr DefaultRow kDefaultRows[] = {
    {"K00001", "Fichier", "Datei", "File"},
    {"K00002", "Bibliothèque", "Bibliothek", "Library"},
    {"K00003", "Outils", "Werkzeuge", "Tools"},
    {"K00004", "Favoris", "Favoriten", "Bookmarks"},
    {"K00005", "Aide", "Hilfe", "Help"},
    {"K00006", "Playlist", "Wiedergabeliste", "Playlist"},
    {"K00007", "Ouvrir", "Öffnen", "Open"},
    {"K00008", "Enregistrer", "Speichern", "Save"},
    {"K00009", "Quitter", "Schließen", "Quit"},
    {"K00010", "Ajouter à la bibliothèque", "Zur Bibliothek hinzufügen", "Add to the library"},
    {"K00011", "Vider la bibliothèque", "Die Bibliothek leeren", "Clear the library"},
    {"K00012", "Options Velmo.tv Navigator", "Velmo.tv Navigator Optionen", "Velmo.tv Navigator Options"},
    {"K00014", "Mon Compte", "Mein Konto", "My account"},
    {"K00015", "Mettre à jour Velmo.tv Navigator", "Velmo.tv Navigator aktualisieren",
     "Update Velmo.tv Navigator"},
    {"K00016", "Ouvrir une URL", "Url öffnen", "Open an URL"},
    {"K00017", "Ajouter aux Favoris", " Zu den Favoriten hinzufügen", "Add to my bookmarks"},
    {"K00018", "Organiser les favoris", "Die Favoriten organisieren", "Organize my bookmarks"},
    {"K00019", "Regénérer", "Erneuern", "Refresh"},
    {"K00020", "Forum", "Forum", "Forum"},
    {"K00021", "Suggérer à un ami", "Einem Freund vorschlagen", "Suggest to a friend"},
    {"K00022", "Envoyer vos réactions sur le produit", "Ihre Meinung über das Produkt senden",
     "Send your reactions on the product"},
    {"K00023", "A propos", "A propos", "About"},
    {"K00024", "Musique", "Musik", "Music"},
    {"K00025", "Vidéo", "Video", "Video"},
    {"K00026", "Images", "Bilder", "Pictures"},
    {"K00027", "Sélection d'un répertoire", "Pfad auswählen", "Select a path"},
    {"K00028", "Annuler", "Abbrechen", "Cancel"},
    {"K00029", "Choix", "Auswahl", "Choice"},
    {"K00030", "Général", "Allgemeines", "General"},
    {"K00031", "Dossiers", "Verzeichnis", "Folder"},
    {"K00032", "Navigation", "Browser", "Browser"},
    {"K00033", "Utilisation de ZavurUdave", "Benutzung von ZavurUdave", "Use ZavurUdave"},
    {"K00034", "Utilisation des HotKeys", "Benutzung von HotKeys", "Use HotKeys"},
    {"K00035", "Recherche des médias et création de ma bibliothèque ...", "Sucht Dateien ...",
     "Find Files ..."},
    {"K00036", "Velmo.tv Navigator est votre lecteur de CD Audio par défaut", "Standard Audio CD Player",
     "Default Audio CD player"},
    {"K00037", "Velmo.tv Navigator est votre lecteur de DVD par défaut", "Standard  Audio DVD Player",
     "Default DVD player"},
    {"K00038", "Progression", "Durchführen", "Progress"},
    {"K00039", "Types de fichiers", "Dateitypen", "File types"},
    {"M00001", "Voulez vous vraiment vider la bibliothèque ?",
     "Sind Sie sicher, dass Sie die Bibliothek leeren wollen?", "Do you really want to clear the library ?"},
};

}  // namespace

library::TableDef TDmLang::CdMlDef() {
    // Field sizes are 6, 2 and 250 characters. Identifiers such as "K00001" fill the first field
    // exactly. CdMlIndex1 covers identifier, then language.
    return {"CdMl",
            {{"Ident", FieldType::Text, 6}, {"cdLang", FieldType::Text, 2}, {"cdMsg", FieldType::Text, 250}},
            {{"CdMlIndex1", "ident;cdlang", true, true, false}},
            "CdMlIndex1"};
}

TDmLang::TDmLang(std::string programFolder, const platform::FileSystem& files, ErrorFn onError)
    : programFolder_(platform::applyFolderRule(programFolder)),
      files_(files),
      onError_(std::move(onError)),
      table_(CdMlDef()) {
    // Installed in the constructor, so the built-in rows pass the same language check.
    table_.setBeforePost([this](Table& t) { CdMlBeforePost(t); });
}

void TDmLang::DataModuleCreate() {
    currentLanguage_ = "FR";
    // Closed first, so a second call reopens the table cleanly.
    table_.close();
    const std::string file = programFolder_ + std::string(kFileName);
    try {
        auto host = files_.drives().toHost(file);
        if (!host) throw std::runtime_error("the language file " + file + " is on no drive");
        table_.setFileName(*host);
        // The existence check takes the program's path, not the host path. An existing file is
        // used as it is: rows missing from it fall back in lookups.
        if (files_.fileExists(file)) {
            table_.open();
        } else {
            table_.createDataSet();
            insertDefaultRows();
        }
    } catch (const std::exception& e) {
        // The program goes on without the table: every lookup then answers with its fallback.
        table_.close();
        if (onError_) onError_(e.what());
    }
}

void TDmLang::insertDefaultRows() {
    for (const DefaultRow& row : kDefaultRows) {
        // 39 identifiers times three languages give 117 rows.
        for (auto [lang, msg] : {std::pair{"FR", row.fr}, std::pair{"DE", row.de}, std::pair{"UK", row.uk}}) {
            table_.insert();
            table_.setField("Ident", std::string(row.ident));
            table_.setField("cdLang", std::string(lang));
            table_.setField("cdMsg", std::string(msg));
            table_.post();
        }
    }
    // Moves the cursor back to the start after the inserts.
    table_.first();
}

std::string TDmLang::GetLangText(std::string_view ident, std::string_view fallback) {
    try {
        // findKey searches by the current index, so the index is set before each search.
        table_.setIndexName("CdMlIndex1");
        // The key is cut to the field sizes before the search, so a longer ident or code could land on
        // a row it does not name: only an exact match counts.
        if (table_.findKey({Value{std::string(ident)}, Value{currentLanguage_}}) &&
            table_.asString("Ident") == ident && table_.asString("cdLang") == currentLanguage_)
            return table_.asString("cdMsg");
    } catch (const std::exception&) {
        // A missing or closed table is no reason to leave a window without its text.
    }
    return std::string(fallback);
}

void TDmLang::CdMlBeforePost(Table& table) {
    const std::string lang = table.asString("cdLang");
    // The check is case-sensitive: "fr" or "EN" is reported and then thrown, so the post fails.
    if (lang == "FR" || lang == "DE" || lang == "UK") return;
    if (onError_) onError_(kBadLanguage);
    throw std::runtime_error(std::string(kBadLanguage));
}

}  // namespace vlm::dialogs
