// The model library's sources are listed in CMakeLists.txt; this file keeps it non-empty.
namespace model {}
