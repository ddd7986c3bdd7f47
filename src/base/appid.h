#pragma once

namespace base {

// The application identifier: names the preferences store and the credential-store entry.
inline constexpr const char* AppID = "app.tidewillow.desktop";

}  // namespace base
