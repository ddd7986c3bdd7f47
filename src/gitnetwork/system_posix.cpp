#include "gitnetwork/gitnetwork.h"

namespace gitnetwork {

// git on these systems uses its own CA bundle and reads the proxy variables itself.
SystemSettings ReadSystemSettings() {
    return {};
}

}  // namespace gitnetwork
