#include "platform/UrlOpener.h"

#include <gtest/gtest.h>

TEST(UrlOpener, OnlyHttpAndHttpsAddressesWithoutControlBytesOpen)
{
    struct Case
    {
        const char* pcUrl;
        bool bOpenable;
    } cases[] = {
        {"http://www.example.com/", true},
        {"HTTPS://example.com/a b?x=1#y", true},
        {"http://", false},
        {"https:/example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-h", false},
        {"", false},
        {"http://example.com/\nx", false},
        {"http://example.com/\x7f", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::IsOpenableUrl(c.pcUrl), c.bOpenable) << c.pcUrl;
}

TEST(UrlOpener, ReportsARefusedAddressAndAMissingOpener)
{
    plat::SetUrlOpenerProgram("/bin/true");
    EXPECT_EQ(plat::OpenUrl("http://example.com/"), plat::URL_OPENED);
    EXPECT_EQ(plat::OpenUrl("ftp://example.com/"), plat::URL_REFUSED);
    plat::SetUrlOpenerProgram("/nonexistent/xdg-open");
    EXPECT_EQ(plat::OpenUrl("http://example.com/"), plat::URL_NO_OPENER);
    plat::SetUrlOpenerProgram("");
}
