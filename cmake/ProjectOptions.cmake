# Warnings are errors for our own code only; third-party headers come in as system includes. Generated
# C sources (compiled resources) are not held to them.
function(vlm_strict target)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow
                           -Wnon-virtual-dtor -Wold-style-cast -Wimplicit-fallthrough -Werror>)
endfunction()
