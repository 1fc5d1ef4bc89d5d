# Cross-built for Windows on Linux: test discovery and the tests run under Wine through
# scripts/wine-run, with the DLLs of the cross-built Qt and of the MinGW runtime on Wine's
# path. Tests that talk to devices use the Linux build's kikipanel-sim, which wine-run
# starts on the Linux side.

# The folders of the DLLs: Qt's bin folder and where the compiler keeps its runtime.
get_target_property(_kiki_qtcore Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT _kiki_qtcore)
    get_target_property(_kiki_qtcore Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(_kiki_qtbin "${_kiki_qtcore}" DIRECTORY)
set(KIKI_WINDOWS_DLL_DIRS "${_kiki_qtbin}")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE _kiki_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_kiki_dll}")
        # Not in the compiler's own folders: the sysroot's.
        find_file(_kiki_dll_${dll} ${dll} PATH_SUFFIXES lib bin NO_CACHE)
        set(_kiki_dll "${_kiki_dll_${dll}}")
    endif()
    if(_kiki_dll)
        get_filename_component(_kiki_dir "${_kiki_dll}" DIRECTORY)
        list(APPEND KIKI_WINDOWS_DLL_DIRS "${_kiki_dir}")
    endif()
endforeach()
list(REMOVE_DUPLICATES KIKI_WINDOWS_DLL_DIRS)

set(KIKI_HOST_SIM "${PROJECT_SOURCE_DIR}/build/default/tools/sim/kikipanel-sim" CACHE FILEPATH
    "The Linux build's kikipanel-sim, for the device tests under Wine")

set(_kiki_emulator "${PROJECT_SOURCE_DIR}/scripts/wine-run")
foreach(dir IN LISTS KIKI_WINDOWS_DLL_DIRS)
    list(APPEND _kiki_emulator --path "${dir}")
endforeach()
list(APPEND _kiki_emulator --sim "${KIKI_HOST_SIM}" --)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_kiki_emulator}")

# Qt's own Japanese texts where the program looks for them, translations/ beside it (the
# package carries them there too): the cross-built Qt has none, and Debian's file is the same.
set(_kiki_exe_dir "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
if(NOT _kiki_exe_dir)
    set(_kiki_exe_dir "${CMAKE_BINARY_DIR}")
endif()
foreach(_kiki_qm "${_kiki_qtbin}/../translations/qtbase_ja.qm"
        /usr/share/qt6/translations/qtbase_ja.qm)
    if(EXISTS "${_kiki_qm}")
        file(COPY "${_kiki_qm}" DESTINATION "${_kiki_exe_dir}/translations")
        break()
    endif()
endforeach()
