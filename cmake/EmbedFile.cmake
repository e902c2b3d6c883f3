# cmake -DINPUT=FILE -DOUTPUT=SOURCE.cpp -DNAME=kName -P EmbedFile.cmake
# Writes a C++ source that holds FILE's bytes as newyear::NAME[] and their
# count as newyear::NAMEBytes.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," list "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n  " list "${list}")
file(WRITE "${OUTPUT}.new"
  "// Generated from ${INPUT} by EmbedFile.cmake.\n"
  "#include <cstddef>\n\n"
  "namespace newyear {\n\n"
  "extern const unsigned char ${NAME}[];\n"
  "extern const std::size_t ${NAME}Bytes;\n"
  "const unsigned char ${NAME}[] = {\n  ${list}\n};\n"
  "const std::size_t ${NAME}Bytes = ${bytes};\n\n"
  "}  // namespace newyear\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
