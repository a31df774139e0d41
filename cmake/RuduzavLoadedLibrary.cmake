# ruduzav_library_loaded_at_first_use(<target> <PUBLIC|PRIVATE> <pkg-config module> <library> <macro>)
# A C library the program loads at its first use (QLibrary) rather than at start-up: on Linux the target gets
# only its headers and <macro> set to the major version of the shared library found, so that the one whose
# interface the headers declare is loaded; Windows links it as usual.
find_package(PkgConfig REQUIRED)

function(ruduzav_library_loaded_at_first_use target scope module library macro)
    pkg_check_modules(${macro} REQUIRED IMPORTED_TARGET ${module})
    if(WIN32)
        target_link_libraries(${target} ${scope} PkgConfig::${macro})
        return()
    endif()
    target_include_directories(${target} ${scope} ${${macro}_INCLUDE_DIRS})
    find_library(${macro}_LIBRARY NAMES ${library} HINTS ${${macro}_LIBRARY_DIRS} REQUIRED)
    get_filename_component(real "${${macro}_LIBRARY}" REALPATH)
    if(real MATCHES "\\.so\\.([0-9]+)")
        target_compile_definitions(${target} PRIVATE ${macro}=${CMAKE_MATCH_1})
    else()
        message(FATAL_ERROR "${library}'s major version not found in ${real}")
    endif()
endfunction()
