# Writes the bytes of INPUT into OUTPUT as a C++ array, so that the package carries the
# launcher inside its own image (padding appended to the package cannot disturb it).
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.new
  "#include \"LauncherPayload.h\"\n\n"
  "namespace samplepackage {\n\n"
  "const unsigned char kLauncherBytes[] = {\n${bytes}};\n"
  "const std::size_t kLauncherSize = ${size};\n\n"
  "}  // namespace samplepackage\n")
file(RENAME ${OUTPUT}.new ${OUTPUT})
