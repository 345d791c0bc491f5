# Writes OUTPUT: a C++ source defining std::string_view FUNCTION() over INPUT's bytes.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n\nnamespace {\nconst unsigned char kData[] = {\n${bytes}0x00};\n}\n\nstd::string_view ${FUNCTION}() {\n    return {reinterpret_cast<const char*>(kData), ${size}};\n}\n")
