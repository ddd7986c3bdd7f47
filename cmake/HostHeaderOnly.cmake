# nlohmann/json for the Windows cross build: the header-only library of the build machine,
# copied on its own so that no Linux include folder reaches the cross compiler.
find_path(TW_HOST_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${TW_HOST_NLOHMANN_INCLUDE}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/hostheaders)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/hostheaders)
