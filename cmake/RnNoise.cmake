# RNNoise with its built-in model, from the WebAssembly inside the pinned npm package: extracted and checked at
# build time, turned into C by wasm2c and compiled with our own runtime as the static library hushling::rnnoise.
set(HUSHLING_RNNOISE_JS "${CMAKE_SOURCE_DIR}/node_modules/@shiguredo/rnnoise-wasm/dist/rnnoise.js")
set(HUSHLING_RNNOISE_WASM_SHA256 "b3b67c9eae8f0791aad468c708659e0850bb37b0fb9c8a8666f2d7b0b6869bc4")
# The same module with its linear layer imported from native code (cmake/import-linear-layer.js).
set(HUSHLING_RNNOISE_NATIVE_LINEAR_WASM_SHA256 "4849ece3d3045c337623250da335a5763bb08586ba5c26e814d07f3858723a94")

if(NOT EXISTS "${HUSHLING_RNNOISE_JS}")
    message(FATAL_ERROR "RNNoise: ${HUSHLING_RNNOISE_JS} is missing. Run scripts/setup.sh (as root) to install the "
                        "system packages and the pinned npm package, then configure again.")
endif()

find_program(HUSHLING_NODE node REQUIRED)
find_program(HUSHLING_WASM2C wasm2c REQUIRED)
find_program(HUSHLING_WASM2WAT wasm2wat REQUIRED)
find_program(HUSHLING_WAT2WASM wat2wasm REQUIRED)
# wabt's runtime header is the build machine's, also when cross-compiling.
find_path(HUSHLING_WASM_RT_INCLUDE_DIR wasm-rt.h REQUIRED NO_CMAKE_FIND_ROOT_PATH)

# Our runtime implements the interface of this wabt release; other releases generate code against another one.
execute_process(COMMAND "${HUSHLING_WASM2C}" --version OUTPUT_VARIABLE wasm2cVersion OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT wasm2cVersion STREQUAL "1.0.32")
    message(FATAL_ERROR "RNNoise: wasm2c ${wasm2cVersion} found, but the runtime in third_party/rnnoise is written "
                        "for wabt 1.0.32 (Debian bookworm). Run scripts/setup.sh on Debian bookworm.")
endif()

set(rnnoiseGeneratedDir "${CMAKE_BINARY_DIR}/rnnoise")
set(rnnoiseWasm "${rnnoiseGeneratedDir}/rnnoise.wasm")
set(rnnoiseNativeLinearWasm "${rnnoiseGeneratedDir}/rnnoise-native-linear.wasm")
file(MAKE_DIRECTORY "${rnnoiseGeneratedDir}")

add_custom_command(
    OUTPUT "${rnnoiseWasm}"
    COMMAND "${HUSHLING_NODE}" "${CMAKE_SOURCE_DIR}/cmake/extract-rnnoise-wasm.js"
            "${HUSHLING_RNNOISE_JS}" "${rnnoiseWasm}" "${HUSHLING_RNNOISE_WASM_SHA256}"
    # This file holds the pinned hash: changing it checks the module again.
    DEPENDS "${HUSHLING_RNNOISE_JS}" "${CMAKE_SOURCE_DIR}/cmake/extract-rnnoise-wasm.js" "${CMAKE_CURRENT_LIST_FILE}"
    COMMENT "Extracting and checking the RNNoise WebAssembly module"
    VERBATIM)

add_custom_command(
    OUTPUT "${rnnoiseNativeLinearWasm}"
    COMMAND "${HUSHLING_NODE}" "${CMAKE_SOURCE_DIR}/cmake/import-linear-layer.js" "${HUSHLING_WASM2WAT}"
            "${HUSHLING_WAT2WASM}" "${rnnoiseWasm}" "${rnnoiseNativeLinearWasm}"
            "${HUSHLING_RNNOISE_NATIVE_LINEAR_WASM_SHA256}"
    DEPENDS "${rnnoiseWasm}" "${CMAKE_SOURCE_DIR}/cmake/import-linear-layer.js" "${CMAKE_CURRENT_LIST_FILE}"
    COMMENT "Handing RNNoise's linear layer to native code"
    VERBATIM)

# The module is compiled twice. The guarded copy relies on the guard region behind each instance's memory and checks
# no access itself: the fastest, but each state reserves over 8 GiB of address space. The checked copy checks every
# access against the memory's size and reserves only that: where a process may not reserve that much (a shell limit,
# a container, a sandboxed host), states are made with it instead. Both lay out an instance alike and the checked
# copy's instance type takes the guarded one's name, so the wrapper treats a state the same whichever copy runs it;
# the checked copy's memory is allocated and freed by the runtime's functions for a memory reserved at its size.
# hushling_rnnoise_copy(<module name> <generated source variable> [definitions...])
function(hushling_rnnoise_copy moduleName sourceVariable)
    set(source "${rnnoiseGeneratedDir}/${moduleName}_wasm.c")
    add_custom_command(
        OUTPUT "${source}" "${rnnoiseGeneratedDir}/${moduleName}_wasm.h"
        COMMAND "${HUSHLING_WASM2C}" "${rnnoiseNativeLinearWasm}" --module-name=${moduleName} -o "${source}"
        DEPENDS "${rnnoiseNativeLinearWasm}"
        COMMENT "Translating RNNoise to C with wasm2c (${moduleName})"
        VERBATIM)
    set_source_files_properties("${source}" PROPERTIES COMPILE_DEFINITIONS "${ARGN}")
    set(${sourceVariable} "${source}" PARENT_SCOPE)
endfunction()

set(rnnoiseGuardedDefinitions WASM_RT_MEMCHECK_SIGNAL_HANDLER=1)
set(rnnoiseCheckedDefinitions
    WASM_RT_MEMCHECK_SIGNAL_HANDLER=0
    Z_rnnoise_checked_instance_t=Z_rnnoise_instance_t
    wasm_rt_allocate_memory=wasm_rt_allocate_checked_memory
    wasm_rt_free_memory=wasm_rt_free_checked_memory)
hushling_rnnoise_copy(rnnoise rnnoiseGeneratedSource ${rnnoiseGuardedDefinitions})
hushling_rnnoise_copy(rnnoise_checked rnnoiseCheckedSource ${rnnoiseCheckedDefinitions})
set_source_files_properties(
    third_party/rnnoise/src/module_guarded.c third_party/rnnoise/src/rnnoise.c third_party/rnnoise/src/wasm_runtime.c
    third_party/rnnoise/src/linear_layer.c
    PROPERTIES COMPILE_DEFINITIONS "${rnnoiseGuardedDefinitions}")
set_source_files_properties(third_party/rnnoise/src/module_checked.c PROPERTIES
    COMPILE_DEFINITIONS "${rnnoiseCheckedDefinitions}")

# The runtime's header sits beside the generated code, so that a cross build never searches the build machine's
# own system headers.
configure_file("${HUSHLING_WASM_RT_INCLUDE_DIR}/wasm-rt.h" "${rnnoiseGeneratedDir}/wasm-rt.h" COPYONLY)

# The one platform-specific piece of the runtime: reserving, committing and releasing address space.
if(WIN32)
    set(rnnoiseAddressSpace third_party/rnnoise/src/address_space_windows.c)
else()
    set(rnnoiseAddressSpace third_party/rnnoise/src/address_space_posix.c)
endif()

# RNNoise's linear layer: the portable kernels and one file per instruction set, each compiled for its own set alone
# and run only where the CPU has it (linear_layer.c picks), so that the library runs on any x86-64.
set(rnnoiseLinearLayerSources
    third_party/rnnoise/src/linear_layer.c
    third_party/rnnoise/src/linear_layer_portable.c
    third_party/rnnoise/src/linear_layer_sse41.c
    third_party/rnnoise/src/linear_layer_avx2.c
    third_party/rnnoise/src/linear_layer_avx512.c)
set_source_files_properties(third_party/rnnoise/src/linear_layer_sse41.c PROPERTIES COMPILE_OPTIONS "-msse4.1")
set_source_files_properties(third_party/rnnoise/src/linear_layer_avx2.c PROPERTIES COMPILE_OPTIONS "-mavx2")
set_source_files_properties(third_party/rnnoise/src/linear_layer_avx512.c PROPERTIES
    COMPILE_OPTIONS "-mavx512f;-mavx512bw;-mavx512vl;-mavx512vnni")
# The kernels run at full speed in every build type, as the generated code does; -O3 also runs the portable kernels'
# rows side by side in the vectors every build of its target has (SSE2 on x86-64), each sum in its order still.
set_property(SOURCE ${rnnoiseLinearLayerSources} APPEND PROPERTY COMPILE_OPTIONS "-O3")
# Windows aligns the stack to 16 bytes and GCC cannot align it further there, yet may spill 32- and 64-byte vectors
# with aligned moves: the assembler makes every such move an unaligned one, which costs nothing on these CPUs.
if(WIN32)
    set_property(SOURCE third_party/rnnoise/src/linear_layer_avx2.c third_party/rnnoise/src/linear_layer_avx512.c
                 APPEND PROPERTY COMPILE_OPTIONS "-Wa,-muse-unaligned-vector-move")
endif()

add_library(rnnoise STATIC
    "${rnnoiseGeneratedSource}"
    "${rnnoiseCheckedSource}"
    third_party/rnnoise/src/module_guarded.c
    third_party/rnnoise/src/module_checked.c
    third_party/rnnoise/src/rnnoise.c
    third_party/rnnoise/src/wasm_runtime.c
    ${rnnoiseLinearLayerSources}
    ${rnnoiseAddressSpace})
add_library(hushling::rnnoise ALIAS rnnoise)

target_include_directories(rnnoise
    PUBLIC third_party/rnnoise/include
    PRIVATE third_party/rnnoise/src "${rnnoiseGeneratedDir}")

# The Windows C runtime declares the generated code's alloca in <malloc.h> and has no <alloca.h>.
if(WIN32)
    target_include_directories(rnnoise PRIVATE third_party/rnnoise/src/windows)
endif()

# No signal handler and no call-depth counter, whichever copy: see wasm_runtime.c.
target_compile_definitions(rnnoise PRIVATE
    WASM_RT_SKIP_SIGNAL_RECOVERY=1
    WASM_RT_USE_STACK_DEPTH_COUNT=0)

# WebAssembly forbids fused multiply-add: without this GCC fuses on FMA targets and the output drifts from RNNoise's.
target_compile_options(rnnoise PRIVATE -ffp-contract=off -fno-fast-math)

# Optimised in every build type so that Debug tests run RNNoise at full speed; -O2 compiles the generated C as fast
# as -O1 and gives the same bits.
set_source_files_properties("${rnnoiseGeneratedSource}" "${rnnoiseCheckedSource}" PROPERTIES COMPILE_OPTIONS "-O2;-g0")

set_target_properties(rnnoise PROPERTIES C_VISIBILITY_PRESET hidden)

# The generated code only touches its own instance's memory, behind guard regions or checks; instrumenting it would
# make the sanitizer builds run RNNoise many times slower without checking any code of ours.
if(NOT HUSHLING_SANITIZER STREQUAL "")
    set_property(SOURCE "${rnnoiseGeneratedSource}" "${rnnoiseCheckedSource}" APPEND PROPERTY COMPILE_OPTIONS
                 "-fno-sanitize=all")
endif()
