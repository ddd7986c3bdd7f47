#pragma once

#include <cstdint>
#include <string>

namespace tidewillowapi {

struct Project {
    std::int64_t ID = 0;
    std::string Name;       // display name
    std::string Slug;       // names the project's folder under the root folder
    std::string GitURL;     // address of the project's git repository
    std::string CreatedAt;  // as sent, not parsed

    bool operator==(const Project&) const = default;
};

}  // namespace tidewillowapi
