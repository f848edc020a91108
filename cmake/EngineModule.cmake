# engine_module(NAME [DEPS ...]): a static library of every .cpp in the calling folder,
# whose headers are included as "platform/<folder>/<File>.h".
function(engine_module name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    # Backends for one build only: *Native*, *Sqlite*, *Curl* files are native,
    # *Web* files are for the browser build.
    if(EMSCRIPTEN)
        file(GLOB other_build CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Native*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*Sqlite*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*Curl*.cpp)
    else()
        file(GLOB other_build CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Web*.cpp)
    endif()
    if(other_build)
        list(REMOVE_ITEM sources ${other_build})
    endif()
    if(NOT sources)
        # Header-only so far.
        add_library(engine_${name} INTERFACE)
        target_include_directories(engine_${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(engine_${name} INTERFACE third_party_headers ${ARG_DEPS})
        return()
    endif()
    add_library(engine_${name} STATIC ${sources})
    target_include_directories(engine_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(engine_${name} PUBLIC third_party_headers ${ARG_DEPS} PRIVATE project_warnings)
endfunction()

# game_module(NAME [DEPS ...]): the same for a game folder (race, ai, ...).
function(game_module name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(game_${name} STATIC ${sources})
    target_include_directories(game_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(game_${name} PUBLIC platform ${ARG_DEPS} PRIVATE project_warnings)
endfunction()
