// Opens the navigator on a disc: "cdlauncher E:" starts "navigatorvlm /cd E:".

#include <string>
#include <utility>
#include <vector>

#include "launchers/Launch.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments = {"/cd"};
    // The argument has always reached the navigator unquoted on a command line, so a path with
    // spaces arrives there as several words; the navigator expects it that way.
    if (argc > 1)
        for (std::string& word : vlm::launchers::blankSeparatedWords(argv[1]))
            arguments.push_back(std::move(word));
    vlm::launchers::startNavigator(arguments, std::nullopt);
    return 0;
}
