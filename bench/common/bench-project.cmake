# Pulls the project into a bench build of its own, without its tests. Set CORVANE_BUILD_APP (and
# any other project option) before including this; bench programs are added after it.
set(CORVANE_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
find_package(PkgConfig REQUIRED)
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../.. corvane)
