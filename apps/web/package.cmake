# Packs the web build for delivery (cmake -P, after every link):
#   - race.js, race.wasm and race.data get content-hashed copies
#     (race.<first 16 hex digits of the SHA-256>.<ext>), each with brotli
#     (.br) and gzip (.gz) copies beside it, so the server sends them
#     compressed and browsers may keep them for good;
#   - index.html and sw.js are written from the page's sources with the
#     plain names "race.js", "race.wasm" and "race.data" (quoted) replaced by
#     the hashed ones, and the service worker's list of the page's other
#     files (SHELL) filled in from the folder;
#   - hashed copies of earlier builds are removed.
#
# Variables: DIST (the output folder), PAGE (the page's sources), BROTLI, GZIP.
cmake_minimum_required(VERSION 3.21)
foreach(variable DIST PAGE BROTLI GZIP)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "package.cmake needs -D${variable}=...")
    endif()
endforeach()

set(kept)
set(replacements)
foreach(name race.js race.wasm race.data)
    if(NOT EXISTS ${DIST}/${name})
        message(FATAL_ERROR "package.cmake: ${DIST}/${name} is missing")
    endif()
    file(SHA256 ${DIST}/${name} digest)
    string(SUBSTRING ${digest} 0 16 digest)
    string(REGEX REPLACE "^race\\." "race.${digest}." hashed ${name})
    # A hashed name is its content: a copy already there is already right.
    if(NOT EXISTS ${DIST}/${hashed}.br OR NOT EXISTS ${DIST}/${hashed}.gz)
        file(COPY_FILE ${DIST}/${name} ${DIST}/${hashed})
        execute_process(COMMAND ${GZIP} -9 -n -c ${DIST}/${hashed}
                        OUTPUT_FILE ${DIST}/${hashed}.gz.part RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "package.cmake: gzip failed on ${hashed}")
        endif()
        execute_process(COMMAND ${BROTLI} -q 11 -f -o ${DIST}/${hashed}.br.part ${DIST}/${hashed}
                        RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "package.cmake: brotli failed on ${hashed}")
        endif()
        # Renamed last, so that an interrupted run leaves no half copy under the final name.
        file(RENAME ${DIST}/${hashed}.gz.part ${DIST}/${hashed}.gz)
        file(RENAME ${DIST}/${hashed}.br.part ${DIST}/${hashed}.br)
    endif()
    list(APPEND kept ${hashed} ${hashed}.br ${hashed}.gz)
    list(APPEND replacements "\"${name}\"" "\"${hashed}\"")
endforeach()

file(GLOB earlier RELATIVE ${DIST} ${DIST}/race.????????????????.*)
foreach(file ${earlier})
    if(NOT file IN_LIST kept)
        file(REMOVE ${DIST}/${file})
    endif()
endforeach()

# Every file the page may load but the big ones, kept by the service worker.
file(GLOB shell RELATIVE ${DIST} ${DIST}/*.js ${DIST}/*.css ${DIST}/*.png ${DIST}/*.svg ${DIST}/*.webmanifest)
list(FILTER shell EXCLUDE REGEX "^(sw\\.js|race\\..*)$")
list(TRANSFORM shell REPLACE "(.+)" "\"\\1\"")
list(JOIN shell ", " shell)
list(APPEND replacements "SHELL = [\"./\"]" "SHELL = [\"./\", ${shell}]")

foreach(page index.html sw.js)
    file(READ ${PAGE}/${page} text)
    set(pairs ${replacements})
    while(pairs)
        list(POP_FRONT pairs plain hashed)
        string(REPLACE "${plain}" "${hashed}" text "${text}")
    endwhile()
    set(old "")
    if(EXISTS ${DIST}/${page})
        file(READ ${DIST}/${page} old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE ${DIST}/${page} "${text}")
    endif()
endforeach()
