# Proves that the build keeps each layer to the headers it may use: a file compiled exactly as a part of
# the layer is compiled (its command from the compilation database) finds a header of a layer below it
# and does not find one of a layer above it.
#   cmake -DCOMMANDS=<build>/compile_commands.json -DPROBES=<scratch folder> -P check-layers.cmake

# target | a header it may include | a header of a layer it does not build on (above it, or beside it)
set(cases
    "vlm_platform|platform/text/Text.h|navigator/library/CountedField.h"
    "vlm_library|platform/text/Text.h|navigator/bridge/BridgeHost.h"
    "vlm_spatial|platform/text/Text.h|navigator/web/PageAgent.h"
    "vlm_web|navigator/spatial/FocusMovement.h|navigator/shell/Banner.h"
    "vlm_bridge|navigator/library/CountedField.h|navigator/web/PageAgent.h"
    "vlm_dialogs_core|navigator/library/CountedField.h|navigator/shell/Banner.h"
    "vlm_shell_core|navigator/library/CountedField.h|navigator/bridge/BridgeHost.h"
    "vlm_keyboard_core|platform/text/Text.h|navigator/library/CountedField.h"
    "vlm_launch|platform/drives/DriveMap.h|navigator/library/CountedField.h"
    "remoteplugin|platform/x11/WindowMessage.h|navigator/shell/Banner.h"
    "vlm_prereqcheck_core|platform/registry/RegistryStore.h|navigator/library/CountedField.h"
    "vlmpagebridge|navigator/web/PageBridgeProtocol.h|navigator/bridge/BridgeHost.h")

file(READ "${COMMANDS}" database)
string(JSON count LENGTH "${database}")
math(EXPR last "${count} - 1")
file(MAKE_DIRECTORY "${PROBES}")

# The compile command of the first source of the target, as a list, without its source and object.
function(target_command target out_dir out_args)
    foreach(i RANGE ${last})
        string(JSON command GET "${database}" ${i} command)
        if(NOT command MATCHES " -o [^ ]*/${target}\\.dir/")
            continue()
        endif()
        string(JSON directory GET "${database}" ${i} directory)
        separate_arguments(args UNIX_COMMAND "${command}")
        set(kept)
        set(skip FALSE)
        foreach(arg IN LISTS args)
            if(skip)
                set(skip FALSE)
            elseif(arg STREQUAL "-o" OR arg STREQUAL "-c")
                set(skip TRUE)
            else()
                list(APPEND kept "${arg}")
            endif()
        endforeach()
        set(${out_dir} "${directory}" PARENT_SCOPE)
        set(${out_args} "${kept}" PARENT_SCOPE)
        return()
    endforeach()
    message(SEND_ERROR "${target}: not in the compilation database")
endfunction()

function(compile_probe directory args header out_result out_error)
    string(MAKE_C_IDENTIFIER "${header}" name)
    set(probe "${PROBES}/${name}.cpp")
    file(WRITE "${probe}" "#include \"${header}\"\n")
    execute_process(COMMAND ${args} -fsyntax-only "${probe}" WORKING_DIRECTORY "${directory}"
                    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
    set(${out_result} ${result} PARENT_SCOPE)
    set(${out_error} "${error}" PARENT_SCOPE)
endfunction()

set(failed FALSE)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 target)
    list(GET fields 1 below)
    list(GET fields 2 above)
    target_command(${target} directory args)
    compile_probe("${directory}" "${args}" "${below}" result error)
    if(NOT result EQUAL 0)
        message(SEND_ERROR "${target} cannot include ${below}, which it may use:\n${error}")
        set(failed TRUE)
    endif()
    compile_probe("${directory}" "${args}" "${above}" result error)
    string(FIND "${error}" "${above}: No such file" notFound)
    if(notFound EQUAL -1)
        message(SEND_ERROR "${target} can include ${above}, of a layer above it (${result}):\n${error}")
        set(failed TRUE)
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "a layer can reach a header it may not use")
endif()
