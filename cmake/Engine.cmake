# The denoiser engine: plain C++ over RNNoise, shared by the plug-in, the tests and the benchmarks.
add_library(hushling_engine STATIC source/RnNoiseCommonPlugin.cpp)
target_include_directories(hushling_engine PUBLIC source)
target_link_libraries(hushling_engine PUBLIC hushling::rnnoise)
