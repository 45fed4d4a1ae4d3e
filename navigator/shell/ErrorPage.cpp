/*
 * Builds the page a tab shows when a load fails. loadFailureReason turns each LoadFailure kind
 * into a French sentence, and errorPageHtml builds one self-contained HTML document around it.
 * That document holds inline styles sized in viewport units for reading at a distance, the address
 * as title, heading and retry link, the reason, a guide to the remote's keys and, when given, the
 * engine's own message. Every piece of outside text is escaped before it enters the markup.
 */
#include "navigator/shell/ErrorPage.h"

#include "platform/text/Text.h"

namespace vlm::shell {

using web::LoadFailure;

// Other leaves the switch and gets the generic sentence after it, as would any kind not listed.
std::string_view loadFailureReason(LoadFailure kind) {
    switch (kind) {
        case LoadFailure::NameNotFound:
            return "Ce site est introuvable : son nom n'existe pas, ou le réseau n'est pas disponible.";
        case LoadFailure::Refused:
            return "Le site refuse la connexion.";
        case LoadFailure::TimedOut:
            return "Le site ne répond pas.";
        case LoadFailure::NoNetwork:
            return "Le réseau n'est pas disponible, ou le site ne peut pas être joint.";
        case LoadFailure::Insecure:
            return "La connexion sécurisée à ce site n'a pas pu être établie.";
        case LoadFailure::NoFile:
            return "Ce fichier n'existe pas sur cet ordinateur.";
        case LoadFailure::Unsupported:
            return "Le navigateur ne sait pas ouvrir ce type d'adresse.";
        case LoadFailure::Other:
            break;
    }
    return "La page n'a pas pu être chargée.";
}

namespace {

// Returns a fresh string so each escaped piece can be concatenated inline into the page.
std::string escaped(std::string_view text) {
    std::string out;
    text::appendXmlEscaped(out, text);
    return out;
}

}  // namespace

std::string errorPageHtml(std::string_view address, LoadFailure kind, std::string_view engineMessage) {
    // The address appears three times: in the title, in the address block and inside the retry
    // link's href. It is escaped once here and reused in all three.
    const std::string where = escaped(address);
    std::string page =
        "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>" + where +
        "</title><style>"
        "html{background:#101820;color:#f2f2f2;font-family:sans-serif}"
        "body{margin:8vh 8vw;font-size:3.2vh;line-height:1.4}"
        "h1{font-size:6vh;margin:0 0 4vh;color:#ffb000}"
        ".address{font-size:3.6vh;word-break:break-all;color:#9fd3ff;margin-bottom:4vh}"
        ".reason{font-size:4.4vh;margin-bottom:5vh}"
        ".keys{font-size:3.4vh}.keys li{margin:1.5vh 0}"
        "a{color:#f2f2f2;font-size:4vh;padding:1vh 2vw;border:0.4vh solid #607080;border-radius:1vh;"
        "display:inline-block;margin-right:2vw;text-decoration:none}"
        ".detail{margin-top:6vh;font-size:2.4vh;color:#8090a0}"
        "</style></head><body>"
        "<h1>Cette page ne peut pas être affichée</h1>"
        "<div class=\"address\">" +
        where +
        "</div>"
        "<div class=\"reason\">" +
        escaped(loadFailureReason(kind)) +
        "</div>"
        "<p><a href=\"" +
        where +
        "\">Réessayer</a></p>"
        "<ul class=\"keys\">"
        "<li>OK sur « Réessayer » ou la touche Actualiser : charger la page à nouveau.</li>"
        "<li>La touche Retour : revenir à la page précédente.</li>"
        "<li>La touche Fermer : fermer cet onglet.</li>"
        "</ul>";
    // An empty engine message leaves out the detail block entirely, rather than showing an empty
    // one.
    if (!engineMessage.empty()) page += "<div class=\"detail\">" + escaped(engineMessage) + "</div>";
    page += "</body></html>";
    return page;
}

}  // namespace vlm::shell
