# clang links with lld: GNU ld needs tens of minutes for the instrumented plug-in in the sanitizer builds, lld seconds.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    find_program(LLD_PROGRAM ld.lld)

    if(LLD_PROGRAM)
        add_link_options(-fuse-ld=lld)
    endif()
endif()
