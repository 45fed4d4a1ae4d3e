#pragma once
// The language data module: the table of the navigator's own texts in French, German and English,
// looked up by a six-character ident and the current language, with the caller's text as fallback.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "navigator/library/table/Table.h"
#include "platform/drives/FileSystem.h"

namespace vlm::dialogs {

// A text of the language table by ident, or the fallback: what a dialog is given to caption itself.
using LangText = std::function<std::string(std::string_view ident, std::string_view fallback)>;

class TDmLang {
public:
    // Shown to the user as an error with an OK button.
    using ErrorFn = std::function<void(std::string_view)>;

    static constexpr std::string_view kFileName = "mediacstlangue.xml";
    static library::TableDef CdMlDef();

    // programFolder: Windows form; a trailing backslash is added when missing. `files` and its drive
    // map must outlive the module.
    TDmLang(std::string programFolder, const platform::FileSystem& files, ErrorFn onError);
    TDmLang(const TDmLang&) = delete;
    TDmLang& operator=(const TDmLang&) = delete;

    // Opens the table from the language file, or with the built-in rows when there is none. A file
    // that cannot be read is reported through the error function; the module then answers every
    // lookup with its fallback.
    void DataModuleCreate();

    // The text of `ident` in the current language (both compared exactly), or `fallback` when there is
    // none or the lookup fails. Moves the table's current record.
    std::string GetLangText(std::string_view ident, std::string_view fallback);

    // "FR" until the main window sets the user's language.
    void SetCurrentLanguage(std::string code) { currentLanguage_ = std::move(code); }
    const std::string& CurrentLanguage() const { return currentLanguage_; }

    // Refuses a row whose language is not "FR", "DE" or "UK": reports the error and throws, so that
    // the table cancels the edit.
    void CdMlBeforePost(library::Table& table);

    library::Table& CdMl() { return table_; }
    const std::string& ProgramFolder() const { return programFolder_; }

private:
    void insertDefaultRows();

    std::string programFolder_;
    const platform::FileSystem& files_;
    ErrorFn onError_;
    std::string currentLanguage_ = "FR";
    library::Table table_;
};

}  // namespace vlm::dialogs
