# Third-party libraries, all from Debian packages (scripts/bootstrap installs them).
#
# Header-only libraries get an include folder of their own that links only
# their headers, so that an emscripten build never sees glibc's /usr/include.
set(RACE_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${RACE_THIRD_PARTY_INCLUDE})
foreach(header_dir nlohmann glm)
    if(NOT EXISTS ${RACE_THIRD_PARTY_INCLUDE}/${header_dir})
        file(CREATE_LINK /usr/include/${header_dir} ${RACE_THIRD_PARTY_INCLUDE}/${header_dir} SYMBOLIC)
    endif()
endforeach()
if(NOT EXISTS ${RACE_THIRD_PARTY_INCLUDE}/httplib.h AND EXISTS /usr/include/httplib.h)
    file(CREATE_LINK /usr/include/httplib.h ${RACE_THIRD_PARTY_INCLUDE}/httplib.h SYMBOLIC)
endif()

add_library(third_party_headers INTERFACE)
target_include_directories(third_party_headers SYSTEM INTERFACE ${RACE_THIRD_PARTY_INCLUDE})
target_compile_definitions(third_party_headers INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)

if(NOT EMSCRIPTEN)
    find_package(SQLite3 REQUIRED)
    find_package(CURL REQUIRED)
    find_package(Threads REQUIRED)
    # Debian's cpp-httplib is a compiled library built with TLS, zlib and brotli:
    # its users must see the header with the same options.
    find_library(CPP_HTTPLIB_LIBRARY cpp-httplib REQUIRED)
    add_library(cpp_httplib INTERFACE)
    target_link_libraries(cpp_httplib INTERFACE ${CPP_HTTPLIB_LIBRARY} Threads::Threads)
    target_compile_definitions(cpp_httplib INTERFACE
        CPPHTTPLIB_OPENSSL_SUPPORT CPPHTTPLIB_ZLIB_SUPPORT CPPHTTPLIB_BROTLI_SUPPORT)
    if(RACE_BUILD_TESTS)
        find_package(GTest REQUIRED)
    endif()
    if(RACE_BUILD_BENCH)
        find_package(benchmark REQUIRED)
    endif()
else()
    if(RACE_BUILD_TESTS)
        # GoogleTest built from Debian's sources for the WebAssembly test run.
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
        if(NOT TARGET GTest::gtest)
            add_library(GTest::gtest ALIAS gtest)
            add_library(GTest::gtest_main ALIAS gtest_main)
        endif()
    endif()
endif()
