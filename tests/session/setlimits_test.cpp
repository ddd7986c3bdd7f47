/*
 * Checks the size limits for service name and secret by calling the check directly, with no
 * keyring fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "session/credstore.h"

namespace {

TEST(SetLimits, RefusesLongSecretsAndServiceNamesFromTheFirstByteOver) {
    struct Case {
        std::size_t serviceBytes;
        std::size_t secretBytes;
        bool refused;
    };
    // Both limits are probed on either side: 2560 secret bytes pass and 2561 do not, 511 service
    // bytes pass and 512 do not.
    const Case cases[] = {
        {22, 0, false},   {22, 2560, false}, {22, 2561, true},
        {511, 10, false}, {512, 10, true},   {511, 2560, false},
    };
    for (const Case& c : cases) {
        const base::Error err = session::checkSetLimits(std::string(c.serviceBytes, 's'),
                                                        std::string(c.secretBytes, 't'));
        EXPECT_EQ(err.is(session::ErrSetTooBig), c.refused)
            << "service " << c.serviceBytes << " bytes, secret " << c.secretBytes << " bytes";
        if (c.refused) {
            EXPECT_EQ(err.message(), "data passed to Set was too big");
        }
    }
}

}  // namespace
