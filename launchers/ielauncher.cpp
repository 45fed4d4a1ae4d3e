// Opens the navigator on the web, from the launcher's own folder.

#include "launchers/Launch.h"
#include "platform/drives/ProgramFolder.h"

int main() {
    // The callers only start us; a failure is never theirs to handle.
    try {
        vlm::launchers::startNavigator({"/ie"}, vlm::platform::currentExecutable().parent_path());
    } catch (...) {
    }
    return 0;
}
