# Warnings are errors for our own code only; third-party headers come in as system includes.
function(vlm_strict target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                             -Wold-style-cast -Wimplicit-fallthrough -Werror)
endfunction()
