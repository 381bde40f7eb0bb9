cmake_minimum_required(VERSION 3.25)
# cmake -DSQLITE3=<sqlite3> -DOUTPUT=<db> -DSOURCES=<a.sql;b.sql> -DUPDATE_DIR=<folder> -P BuildSeedDatabase.cmake
# Runs the sources, then db_update_<v>_<v+1>.sql for v = 1, 2, ... while
# such a script exists, into a fresh database; the result replaces OUTPUT
# only when every statement succeeded.
get_filename_component(out_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
set(temporary ${OUTPUT}.tmp)
file(REMOVE ${temporary})

set(scripts ${SOURCES})
set(version 1)
while(TRUE)
  math(EXPR next "${version} + 1")
  set(script ${UPDATE_DIR}/db_update_${version}_${next}.sql)
  if(NOT EXISTS ${script})
    break()
  endif()
  list(APPEND scripts ${script})
  set(version ${next})
endwhile()

foreach(script IN LISTS scripts)
  execute_process(COMMAND ${SQLITE3} -bail ${temporary}
    INPUT_FILE ${script}
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    file(REMOVE ${temporary})
    message(FATAL_ERROR "${script} failed: ${errors}")
  endif()
endforeach()

execute_process(COMMAND ${SQLITE3} ${temporary} "SELECT Version FROM DatabaseInfo"
  OUTPUT_VARIABLE built_version OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT "${built_version}" STREQUAL "${version}")
  file(REMOVE ${temporary})
  message(FATAL_ERROR "the seed database says version ${built_version}, its last update script makes ${version}")
endif()
file(RENAME ${temporary} ${OUTPUT})
