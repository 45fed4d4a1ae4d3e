# Our own code is held to these warnings; third-party headers come in as system includes, and generated
# C sources (compiled resources) are not held to them. They are errors only in our own checks (./test
# and CI switch VLM_WERROR on), never in a user's or packager's build, whose compiler may warn of more.
# Each layer's headers are reachable only through an include root of its own that holds just that
# layer's folder; a target gets the root by linking the layer's library. A header of a layer the target
# does not build on is then not found, so an upward include fails to compile.
function(vlm_layer_root folder out)
    string(REPLACE "/" "_" name ${folder})
    set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
    if(NOT IS_SYMLINK ${root}/${folder})
        get_filename_component(parent ${root}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    set(${out} ${root} PARENT_SCOPE)
endfunction()
function(vlm_layer_headers target folder)
    vlm_layer_root(${folder} root)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

option(VLM_WERROR "Treat warnings in our own code as errors" OFF)
function(vlm_strict target)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow
                           -Wnon-virtual-dtor -Wold-style-cast -Wimplicit-fallthrough>)
    if(VLM_WERROR)
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
    endif()
endfunction()
