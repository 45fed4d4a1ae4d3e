// Opens the navigator on a disc: "cdlauncher E:" starts "navigatorvlm /cd E:". The desktop, which
// runs it for an inserted disc, names the disc by an address; that becomes the drive's letter.

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "launchers/Launch.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments = {"/cd"};
    // The argument has always reached the navigator unquoted on a command line, so a path with
    // spaces arrives there as several words; the navigator expects it that way.
    if (argc > 1) {
        std::string given = argv[1];
        try {
            given = vlm::launchers::discDriveArgument(given, vlm::platform::DriveMap::fromEnvironment());
        } catch (const std::exception&) {
            // a malformed drive map is reported when the navigator is looked for
        }
        for (std::string& word : vlm::launchers::blankSeparatedWords(given))
            arguments.push_back(std::move(word));
    }
    vlm::launchers::startNavigator(arguments, std::nullopt);
    return 0;
}
