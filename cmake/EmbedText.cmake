# Writes a C++ header holding a text file whole, as a constant of the name,
# ended by a zero: cmake -DINPUT=FILE -DOUTPUT=HEADER -DNAME=kName -P EmbedText.cmake.
# Every byte is written as an escape, so no text of the file can end the
# literal early.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
set(lines "")
set(at 0)
while(at LESS length)
  string(SUBSTRING "${hex}" ${at} 64 chunk)
  string(REGEX REPLACE "(..)" "\\\\x\\1" chunk "${chunk}")
  string(APPEND lines "    \"${chunk}\"\n")
  math(EXPR at "${at} + 64")
endwhile()
get_filename_component(name "${INPUT}" NAME)
set(text "// Made from ${name} by cmake/EmbedText.cmake: edit that file.\n#pragma once\n\nconst char ${NAME}[] =\n${lines}    \"\";\n")
file(WRITE "${OUTPUT}" "${text}")
