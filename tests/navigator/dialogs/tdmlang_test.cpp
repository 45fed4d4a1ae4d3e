/*
 * Tests the language module, whose table holds one row per message and language (columns Ident,
 * cdLang, cdMsg). DataModuleCreate fills the table either with 39 × 3 built-in rows or, when one
 * exists, with the rows of mediacstlangue.xml in the library folder, which then replace the
 * built-in rows entirely. GetLangText looks a message up in the current language and otherwise
 * returns the caller's fallback. Problems reach the constructor's error callback, and posting a
 * row checks its language code before it is stored.
 */
#include "navigator/dialogs/TDmLang.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigator/library/table/Table.h"
#include "platform/drives/DriveMap.h"
#include "platform/drives/FileSystem.h"
#include "support/TempDir.h"

namespace vlm::dialogs {
namespace {

using library::Table;
using library::TableError;
using platform::DriveMap;
using platform::FileSystem;
using test::TempDir;
using test::writeFile;

class TDmLangTest : public ::testing::Test {
protected:
    // C: maps to the temporary folder, so the library path "C:\\" makes the module read
    // mediacstlangue.xml from t_. lang_ is declared after map_, files_ and errors_ and so is built
    // after them; it keeps files_ and pushes into errors_ through the lambda.
    TDmLangTest()
        : map_(DriveMap::parse("C=" + t_.path().string())),
          files_(map_),
          lang_("C:\\", files_, [this](std::string_view m) { errors_.emplace_back(m); }) {}

    // A language file as an earlier run or an installer would have written it.
    void writeLanguageFile(const std::vector<std::vector<std::string>>& rows) {
        // The table uses the module's own CdMlDef, so the file has exactly the columns that
        // DataModuleCreate expects, and it is saved where the module looks for it.
        Table t(TDmLang::CdMlDef());
        t.setFileName(t_ / "mediacstlangue.xml");
        t.createDataSet();
        for (const auto& row : rows) {
            t.insert();
            t.setField("Ident", row.at(0));
            t.setField("cdLang", row.at(1));
            t.setField("cdMsg", row.at(2));
            t.post();
        }
        t.save();
    }

    TempDir t_;
    DriveMap map_;
    FileSystem files_;
    std::vector<std::string> errors_;
    TDmLang lang_;
};

TEST_F(TDmLangTest, BuiltInRowsAnswerInTheCurrentLanguageAndFallBackOtherwise) {
    lang_.DataModuleCreate();
    // 39 messages in each of three languages, 117 rows in all; FR is the language before anything
    // sets one.
    EXPECT_EQ(lang_.CdMl().recordCount(), 39 * 3);
    EXPECT_EQ(lang_.CurrentLanguage(), "FR");
    struct Case {
        const char* language;  // nullptr: as the module starts, before the main window sets one
        const char* ident;
        const char* fallback;
        const char* expected;
    };
    // Language and ident must match exactly, including case and length: "fr", "k00028", "K000280"
    // and "FRA" all miss and give the fallback. The German texts come back exactly as stored, with
    // their leading and doubled spaces. K00102 and K00013 give the caller's fallback in every
    // language.
    const Case cases[] = {
        {nullptr, "K00028", "x", "Annuler"},
        {nullptr, "K00010", "x", "Ajouter à la bibliothèque"},
        {"UK", "K00028", "x", "Cancel"},
        {"DE", "K00028", "x", "Abbrechen"},
        {"DE", "K00017", "x", " Zu den Favoriten hinzufügen"},
        {"DE", "K00037", "x", "Standard  Audio DVD Player"},
        {"DE", "K00009", "x", "Schließen"},
        {"UK", "M00001", "x", "Do you really want to clear the library ?"},
        {"FR", "K00102", "Autres Artistes", "Autres Artistes"},
        {"DE", "K00102", "Autres Artistes", "Autres Artistes"},
        {"UK", "K00102", "Autres Artistes", "Autres Artistes"},
        {"FR", "K00013", "none", "none"},
        {"fr", "K00028", "Annuler!", "Annuler!"},
        {"uk", "K00028", "fallback", "fallback"},
        {"FR", "k00028", "fallback", "fallback"},
        {"FR", "K000280", "fallback", "fallback"},
        {"FRA", "K00028", "fallback", "fallback"},
        {"", "K00028", "fallback", "fallback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language ? c.language : "(start)") + " " + c.ident);
        if (c.language) lang_.SetCurrentLanguage(c.language);
        EXPECT_EQ(lang_.GetLangText(c.ident, c.fallback), c.expected);
    }
    EXPECT_TRUE(errors_.empty());
}

TEST_F(TDmLangTest, LanguageFileTakesPrecedenceOverTheBuiltInRows) {
    // The file has only two rows, so K00001 and the UK row for K00028 are missing, even though the
    // built-in rows have them; the lookups at 319 and 322 fall back.
    writeLanguageFile({{"K00028", "FR", "Fermer"}, {"K00102", "UK", "Other artists"}});
    lang_.DataModuleCreate();
    EXPECT_EQ(lang_.GetLangText("K00028", "x"), "Fermer");
    EXPECT_EQ(lang_.GetLangText("K00001", "Fichier?"), "Fichier?");
    lang_.SetCurrentLanguage("UK");
    EXPECT_EQ(lang_.GetLangText("K00102", "Autres Artistes"), "Other artists");
    EXPECT_EQ(lang_.GetLangText("K00028", "Annuler"), "Annuler");
    EXPECT_TRUE(errors_.empty());
}

// The file is cut off mid-row, so reading it fails and exactly one error is reported. The language
// set before the load is reset to FR, and the table is left with no rows, so even UK, which the
// built-in rows cover, falls back.
TEST_F(TDmLangTest, UnreadableLanguageFileIsReportedAndEveryLookupFallsBack) {
    writeFile(t_ / "mediacstlangue.xml", "<DATAPACKET><ROWDATA><ROW Ident=\"K00028\"");
    lang_.SetCurrentLanguage("UK");
    lang_.DataModuleCreate();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_FALSE(errors_[0].empty());
    EXPECT_EQ(lang_.CurrentLanguage(), "FR");
    EXPECT_EQ(lang_.GetLangText("K00028", "Annuler"), "Annuler");
    lang_.SetCurrentLanguage("UK");
    EXPECT_EQ(lang_.GetLangText("K00028", "Annuler"), "Annuler");
}

TEST_F(TDmLangTest, RowWithAnotherLanguageCodeIsRefusedAndCancelled) {
    lang_.DataModuleCreate();
    Table& t = lang_.CdMl();
    // Codes other than the three accepted ones are refused, including a lower-case code and an
    // empty one. Each attempt is checked from a cleared error list.
    for (const char* code : {"EN", "fr", ""}) {
        SCOPED_TRACE(code);
        errors_.clear();
        t.insert();
        t.setField("Ident", std::string("K00099"));
        t.setField("cdLang", std::string(code));
        t.setField("cdMsg", std::string("text"));
        try {
            t.post();
            ADD_FAILURE() << "posted";
        } catch (const TableError& e) {
            // Refusal throws PostAborted, and the table goes back to Browse with the row not
            // added, so the count stays 117.
            EXPECT_EQ(e.kind, TableError::Kind::PostAborted);
        }
        EXPECT_EQ(errors_, std::vector<std::string>{"Erreur, langue Incorrecte "});
        EXPECT_EQ(t.state(), Table::State::Browse);
        EXPECT_EQ(t.recordCount(), 39 * 3);
    }

    // An existing row edited to a wrong code keeps its old value.
    lang_.SetCurrentLanguage("DE");
    // With the language set to DE, the row holding "Abbrechen" is found by its text. A failed edit
    // leaves the stored value, so the lookup at 365 still finds the German text.
    ASSERT_TRUE(t.locate("cdMsg", std::string("Abbrechen")));
    t.edit();
    t.setField("cdLang", std::string("XX"));
    EXPECT_THROW(t.post(), TableError);
    EXPECT_EQ(lang_.GetLangText("K00028", "x"), "Abbrechen");

    errors_.clear();
    t.insert();
    t.setField("Ident", std::string("K00099"));
    t.setField("cdLang", std::string("UK"));
    t.setField("cdMsg", std::string("Accepted"));
    // A UK row is accepted with no error and can be looked up at once, without reloading the
    // module.
    t.post();
    EXPECT_TRUE(errors_.empty());
    lang_.SetCurrentLanguage("UK");
    EXPECT_EQ(lang_.GetLangText("K00099", "x"), "Accepted");
}

}  // namespace
}  // namespace vlm::dialogs
