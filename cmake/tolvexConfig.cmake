# CMake package of the installed tolvex library: find_package(tolvex) gives the
# imported target tolvex::tolvex (libtolvex.so with the include directory of
# tolvex.h). The library's own dependencies are shared libraries it names
# itself, so a host needs nothing else.
include(${CMAKE_CURRENT_LIST_DIR}/tolvexTargets.cmake)
