/*
 * Holds each message's text in English, French and German and fills in its %s marks. languageOf
 * turns the installation program's language code into a Language. message looks up the text for a
 * language and id and substitutes the arguments in order. The texts use carriage returns as line
 * breaks, and DesktopServices::box turns them into newlines before showing a text. Nothing here
 * keeps state, since the table is a constant.
 */
#include "prereqcheck/Messages.h"

#include <array>
#include <string_view>

namespace vlm::prereq {
namespace {

struct Texts {
    Msg id;
    const char* english;
    const char* french;
    const char* german;
};

// The texts as the installation has always shown them, spelling included.
constexpr std::array kTexts{
    Texts{
        Msg::Required,
        "Install has detected you don't have %s or more recent release. \rPlease note that Velmo.tv could  "
        "not "
        "work correctly without it. \rDo you want to install this %s free software?",
        "Le programme a d\u00e9tect\u00e9 que vous n'avez pas %s ou suivant. \rNotez que sans ce programme "
        "Velmo.tv ne pourra pas fonctionner correctement.\rVoulez vous installer ce logiciel gratuit de %s?",
        "Sie verf\u00fcgen nicht \u00fcber %s oder eine Nachfolgefassung.\rBitte beachten Sie, dass der "
        "Velmo.tv Navigator ohne dieses Programm nicht funktionieren kann.\rFalls Sie die Velmo.tv-CD-ROM "
        "installieren m\u00f6chten, klicken Sie auf \u201eJA\u201c.\rFalls nicht, klicken Sie auf "
        "\u201eJA\u201c, um eine Verbindung zur Web-Site von %s herzustellen und das Programm zu laden."},
    Texts{
        Msg::Network,
        "Install has detected you don't have %s or more recent release. \rWithout this soft you will not "
        "access "
        "correctly to the Velmo.tv Network.\rDo you want to install this %s free software?",
        "Le programme a d\u00e9tect\u00e9 que vous n'avez pas %s ou suivant. \rL'installation de se "
        "programme "
        "n'est pas obligatoire mais notez que sans ce programme vous ne pourrez pas acc\u00e9der \u00e0 "
        "l'ensemble des vid\u00e9os du bouquet Velmo.tv.\rVoulez-vous installer ce logiciel gratuit de %s?",
        "Install hat festgestellt, dass Sie nicht \u00fcber %s oder eine neuere Version verf\u00fcgen.\rOhne "
        "diese Software haben Sie keinen korrekten Zugriff auf Velmo.tv.\rM\u00f6chten Sie diese kostenlose "
        "%s "
        "Software installieren?"},
    Texts{
        Msg::MediaFiles,
        "Install has detected you don't have %s or more recent release. \rWithout it you could not read "
        "videos "
        "files and MP3 files.\rDo you want to install this %s free software?",
        "Le programme a d\u00e9tect\u00e9 que vous n'avez pas %s ou suivant. \rNotez que sans ce programme "
        "vous "
        "ne pourrez ni lire des fichiers vid\u00e9o ni \u00e9couter des fichiers MP3.\rVoulez-vous installer "
        "ce logiciel gratuit de %s?",
        "Install hat festgestellt, dass Sie nicht \u00fcber %s oder eine neuere Version verf\u00fcgen.\rOhne "
        "es "
        "k\u00f6nnten SIe keine Video- oder MP3-Dateien abrufen.\rM\u00f6chten Sie diese kostenlose %s "
        "Software installieren?"},
    Texts{Msg::Dvd,
          "Install has detected you don't have %s or more recent release. \rWithout this programm you will "
          "not be "
          "able to read DVD.\rDo you want to install this %s free software?",
          "Le programme a d\u00e9tect\u00e9 que vous n'avez pas %s ou suivant. \rNotez que sans ce programme "
          "vous "
          "ne pourrez pas lire de DVD.\rVoulez-vous installer ce logiciel gratuit de %s?",
          "Install hat festgestellt, dass Sie nicht \u00fcber %s oder eine neuere Version verf\u00fcgen. "
          "\rOhne "
          "dieses Programm k\u00f6nnen Sie keine DVDs abspielen.\rM\u00f6chten Sie diese kostenlose %s "
          "Software "
          "installieren?"},
    Texts{
        Msg::DivX,
        "The DivX Codec is use to watch many compressed videos you can find on Internet or made by yourself. "
        "Do "
        "you want to install DivX Codec 5.03?",
        "Le codec DivX est utilis\u00e9 pour regarder beaucoup de vid\u00e9o compress\u00e9es venant "
        "d'Internet "
        "ou que vous aurez faites vous-m\u00eame. Voulez-vous installer DivX Codec?",
        "Der Codec DivX wird zur Wiedergabe vieler komprimierter Videos eingesetzt. Es k\u00f6nnen "
        "Internet-Videos und eigenes Material abgespielt werden. M\u00f6chten Sie DivX Codec installieren?"},
    Texts{Msg::Upgrade,
          "A newer version of %s is available. You don't need it to use the Velmo.Tv Navigator but we advice "
          "you "
          "to upgrade it. Do you want to upgrade %s?",
          "Une version plus r\u00e9cente de %s est disponible. Velmo.Tv Navigator fonctionne avec la version "
          "actuelle mais nous vous conseillons de la mettre \u00e0 jour. Voulez-vous mettre \u00e0 jour %s?",
          "Es liegt eine neuere Version von %s vor. Sie ist zum Gebrauch von Velmo.tv nicht n\u00f6tig, aber "
          "wir "
          "empfehlen Ihnen sie downzuloaden. M\u00f6chten Sie %s upgraden?"},
    Texts{Msg::Refused,
          "Be careful! You have chosen to not install %s. Velmo.tv Navigator will not work correctly!",
          "Attention vous avez choisi de ne pas installer %s ou suivant. Velmo.tv Navigator ne pourra pas "
          "fonctionner!",
          "Achtung\u00a0! Sie m\u00f6chten %s oder eine Nachfolgeversion nicht installieren. Der "
          "Velmo.tv-Navigator "
          "kann so nicht funktionieren!"},
    Texts{Msg::ClickWhenDone,
          "Please click OK when %s will be setup.\rIf you have to restart your PC, setup will restart "
          "automaticly "
          "after reboot",
          "Veuillez cliquer sur OK quand le programme, %s, sera install\u00e9.\rSi vous devez "
          "red\u00e9marrer le "
          "PC, l'installation reprendra automatiquement apr\u00e8s le d\u00e9marrage.",
          "Klicken Sie auf \u201eOK\u201c, wenn die Installation von %s abgeschlossen ist.\rFalls Sie den "
          "Computer neu starten m\u00fcssen, setzt die Installationg automatisch wieder ein."},
    Texts{Msg::Running, "Wait while %s setup is running.", "Installation de %s en cours.",
          "Bitte warten Sie, bis die Installation von %s abgeschlossen ist."},
    Texts{
        Msg::CopyMedia,
        "This CD offers some multimedia files to help you enjoying Velmo.tv immediately. Do you want to copy "
        "those multimedia files on you hard disk? (Files will be copied in c:\\media)",
        "Ce CD contient de la musique et de la vid\u00e9o pour que vous puissiez profiter imm\u00e9diatement "
        "du Velmo.tv Navigator. Voulez vous copier ces m\u00e9dia sur votre disque? (les fichiers seront "
        "copi\u00e9s dans c:\\media)",
        "Diese CD enth\u00e4lt Musik und Videos. Sie k\u00f6nnen den Velmo.tv-Navigator also sofort "
        "einsetzen!M\u00f6chten Sie diese Medien auf Ihrer Festplatte speichern\u00a0?(Die Dateien werden "
        "unter "
        "c:\\media gespeichert.)"},
    Texts{Msg::Restart, "The setup requires your computer to be restarted. Press OK to restart computer now",
          "L'installation doit red\u00e9marrer le PC. Appuyer sur OK pour red\u00e9marrer.",
          "Der Computer muss f\u00fcr das Setup neu gestartet werden. Dr\u00fccken Sie OK um Ihren Computer "
          "neu "
          "zu starten."},
};

}  // namespace

// 5 selects French and 4 selects German. Any other code falls back to English.
Language languageOf(int code) {
    if (code == 5) return Language::French;
    if (code == 4) return Language::German;
    return Language::English;
}

// The result is built character by character rather than through printf-style formatting. So an
// argument that contains a percent sign is copied unchanged, and a mark without an argument cannot
// read past the list.
std::string message(Language language, Msg id, const std::vector<std::string>& arguments) {
    // An id missing from the table leaves text empty, so the result is an empty string. The loop
    // does not stop at a match, so a repeated id would take its last row.
    std::string_view text;
    for (const Texts& t : kTexts) {
        if (t.id == id)
            text = language == Language::French   ? t.french
                   : language == Language::German ? t.german
                                                  : t.english;
    }
    std::string out;
    std::size_t next = 0;
    // Each "%s" takes the next argument in order. For example, arguments {"A", "B"} turn "you
    // don't have %s ... this %s free software" into "you don't have A ... this B free software". A
    // percent sign not followed by "s" is copied as it is.
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 1 < text.size() && text[at + 1] == 's') {
            // A mark past the last argument is dropped, but it still counts toward next. Arguments
            // beyond the last mark are ignored, so a single argument for a two-mark text fills
            // only the first mark.
            if (next < arguments.size()) out += arguments[next];
            ++next;
            // Skips the "s" of the mark.
            ++at;
        } else {
            out += text[at];
        }
    }
    return out;
}

}  // namespace vlm::prereq
