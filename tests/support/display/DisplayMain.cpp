// main() of the programs whose tests need a display: takes the shared virtual display when one is
// named, starts GTK, then runs the tests. Listing the tests needs no display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#ifdef VLM_LSAN_SUPPRESSIONS
// Sanitizer builds: full stacks, so that the GUI libraries' own caches match the suppressions.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_options() {
    return "suppressions=" VLM_LSAN_SUPPRESSIONS;
}
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (const char* file = std::getenv("VLM_DISPLAY_FILE")) {
        std::ifstream in(file);
        std::string display;
        if (in >> display) setenv("DISPLAY", display.c_str(), 1);
    }
    setenv("GDK_BACKEND", "x11", 1);
    // What the toolkit's dialogs remember (the file chooser's last folder ...) stays in the test.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    if (!gtk_init_check(&argc, &argv)) {
        std::cerr << "no display: set DISPLAY or run the tests through ctest\n";
        return 1;
    }
    return RUN_ALL_TESTS();
}
