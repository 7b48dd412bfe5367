# Runs lupdate over the sources for each .ts file, the one place that says how
# our texts are found: Tr("Context", "Polish text") spells Qt's translate().
#
#   cmake -DLUPDATE=... -DSOURCES=<src> -DTS_FILES=<a.ts|b.ts> -DMODE=update -P UpdateTranslations.cmake
#       brings the .ts files up to date with the sources (new texts come in
#       unfinished, texts gone from the sources are dropped).
#   ... -DMODE=check -DWORK=<folder>
#       does the same to copies in WORK and fails when a copy then holds a
#       text without a finished translation, or when the sources have texts
#       the .ts file lacks.
foreach(var LUPDATE SOURCES TS_FILES MODE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()
string(REPLACE "|" ";" ts_files "${TS_FILES}")

set(failed "")
foreach(ts ${ts_files})
    get_filename_component(name ${ts} NAME)
    if(MODE STREQUAL "check")
        file(MAKE_DIRECTORY ${WORK})
        set(target ${WORK}/${name})
        file(COPY_FILE ${ts} ${target})
    else()
        set(target ${ts})
    endif()
    execute_process(
        COMMAND ${LUPDATE} -silent -tr-function-alias translate+=Tr -source-language pl
            -locations none -no-obsolete -extensions cpp,h ${SOURCES} -ts ${target}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "lupdate failed for ${name}")
    endif()
    if(MODE STREQUAL "check")
        file(READ ${target} updated)
        file(READ ${ts} committed)
        string(REGEX MATCHALL "<source>[^<]*</source>\n[ ]*<translation type=\"unfinished\"" open
            "${updated}")
        foreach(entry ${open})
            string(REGEX REPLACE "<source>([^<]*)</source>.*" "\\1" text "${entry}")
            string(APPEND failed "\n  ${name}: no finished translation of \"${text}\"")
        endforeach()
        string(REGEX MATCHALL "<translation type=\"unfinished\">" anyOpen "${updated}")
        list(LENGTH open listed)
        list(LENGTH anyOpen all)
        if(NOT listed EQUAL all)
            string(APPEND failed "\n  ${name}: ${all} unfinished translations")
        endif()
        if(NOT updated STREQUAL committed AND failed STREQUAL "")
            string(APPEND failed "\n  ${name} is not what lupdate makes of the sources: "
                "build the target update_translations and commit the result")
        endif()
    endif()
endforeach()

if(NOT failed STREQUAL "")
    message(FATAL_ERROR "Translations to finish:${failed}")
endif()
