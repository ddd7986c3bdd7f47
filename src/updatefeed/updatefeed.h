// updatefeed: asks the release feed whether a newer version is out.
// Named after the feed it reads.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "base/context.h"
#include "base/result.h"
#include "httpclient/client.h"

// The release feed: one small JSON record {"version": "…", "url": "…"} that says which version
// is the newest and where it is offered. Only read; nothing is ever downloaded or run from it.
namespace updatefeed {

struct Release {
    std::string version;
    std::string url;  // the download page; https, or http on the loopback host
};

// A feed answer is a few dozen bytes; anything near this is not a feed.
inline constexpr std::size_t kMaxFeedBytes = 16 * 1024;
inline constexpr std::chrono::milliseconds kTimeout{15000};

// An address the program may read or open: https with a host, or http to 127.0.0.1, ::1 or
// localhost (the local demo service).
bool allowedAddress(const std::string& url);

// Dotted whole numbers ("1.2.10"); missing parts count as 0. nullopt when either is not such a
// version. Negative, zero or positive like a <=> b.
std::optional<int> compareVersions(const std::string& a, const std::string& b);

// Reads the feed at feedURL, bounded by ctx and http's timeout and body limit. The release when
// it is newer than `current`, nullopt when it is not; an error when the address is not allowed,
// the answer is not 200, not such a record, its version not a version or its url not allowed.
base::Result<std::optional<Release>> Check(const base::Context& ctx, const httpclient::Client& http,
                                           const std::string& feedURL, const std::string& current);

}  // namespace updatefeed
