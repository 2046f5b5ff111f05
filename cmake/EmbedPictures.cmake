# Run as a script: writes BinaryData.h and BinaryData.cpp into OUTPUT_DIR, with one constant byte array
# temp_binary_data_N and its size temp_binary_data_NSize for the N-th file of the list PICTURES.
set(header "#pragma once\n\n// Written by cmake/EmbedPictures.cmake from resources/.\nnamespace BinaryData\n{\n")
set(source "#include \"BinaryData.h\"\n\nnamespace BinaryData\n{\n")
set(index 0)
string(REPEAT "0x..," 24 lineOfBytes)

foreach(picture IN LISTS PICTURES)
    file(READ "${picture}" hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(${lineOfBytes})" "\\1\n" bytes "${bytes}")

    set(name "temp_binary_data_${index}")
    string(APPEND header "extern const unsigned char ${name}[];\nconst int ${name}Size = ${size};\n\n")
    string(APPEND source "extern const unsigned char ${name}[] = {\n${bytes}\n};\n\n")
    math(EXPR index "${index} + 1")
endforeach()

string(APPEND header "} // namespace BinaryData\n")
string(APPEND source "} // namespace BinaryData\n")

# Rewritten only when changed, so an unchanged picture set recompiles nothing.
file(CONFIGURE OUTPUT "${OUTPUT_DIR}/BinaryData.h" CONTENT "${header}" @ONLY)
file(CONFIGURE OUTPUT "${OUTPUT_DIR}/BinaryData.cpp" CONTENT "${source}" @ONLY)
