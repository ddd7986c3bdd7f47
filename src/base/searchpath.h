#pragma once

#include <string>

namespace base {

// The folders programs are looked up in, and the PATH every child gets: one list in the
// platform's own format. On Windows it is rebuilt from the registry, so a tool an installer has
// just added to the machine's or the user's PATH is found without starting the program again:
// the machine's entries, then the user's, then the entries of the program's own PATH that are
// not among them. Elsewhere it is the program's PATH. Safe to use from any thread; nothing here
// writes the process environment.
std::string searchPath();

// Reads the search path anew (Windows: the two "Environment" keys). Called before each tool
// check, after each successful installation and when Windows announces a changed environment.
void refreshSearchPath();

}  // namespace base
