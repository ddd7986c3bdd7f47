#include "systemcheck/systemcheck.h"

namespace systemcheck {

const std::vector<Tool> Tools = {
    {"Git", {"git"}, {"--version"}},           {"Node.js", {"node"}, {"--version"}},
    {"npm", {"npm"}, {"--version"}},           {"PHP", {"php"}, {"--version"}},
    {"Composer", {"composer"}, {"--version"}}, {"Codex", {"codex"}, {"--version"}},
    {"Claude", {"claude"}, {"--version"}},
};

}  // namespace systemcheck
