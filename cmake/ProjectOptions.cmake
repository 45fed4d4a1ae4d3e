# Our own code is held to these warnings; third-party headers come in as system includes, and generated
# C sources (compiled resources) are not held to them. They are errors only in our own checks (./test
# and CI switch VLM_WERROR on), never in a user's or packager's build, whose compiler may warn of more.
option(VLM_WERROR "Treat warnings in our own code as errors" OFF)
function(vlm_strict target)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow
                           -Wnon-virtual-dtor -Wold-style-cast -Wimplicit-fallthrough>)
    if(VLM_WERROR)
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
    endif()
endfunction()
