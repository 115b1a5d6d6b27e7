#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "OrluneNetworkConverter.h"

namespace {

TEST(OrluneNetworkConverter, DottedText) {
    const struct {
        std::uint32_t address;
        const char* text;
    } cases[] = {
        {0u, "0.0.0.0"},
        {167880896u, "192.168.1.10"},
        {0x0100007Fu, "127.0.0.1"},
        {0xFFFFFFFFu, "255.255.255.255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(orlune::ip_address_to_string(c.address), c.text);
        EXPECT_EQ(orlune::string_to_ip_address(c.text), c.address);
    }
}

TEST(OrluneNetworkConverter, BadTextThrowsInvalidArgument) {
    const std::string cases[] = {
        "", "1.2.3", "256.1.1.1", "a.b.c.d", "1.2.3.4 ", "::1", std::string("1.2.3.4") + '\0' + "5"};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        try {
            orlune::string_to_ip_address(text);
            ADD_FAILURE() << "no error";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), EINVAL);
        }
    }
}

}  // namespace
