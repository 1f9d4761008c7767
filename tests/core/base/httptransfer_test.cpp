// The origin rule of a write's redirect, on pairs of addresses: every address
// a test server gives carries its own port, so a default port written out
// against one left implicit is only ever compared here.
#include "core/base/httptransfer.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

namespace {

struct OriginRow
{
    const char* name;
    const char* from;
    const char* next;
    const char* refusal; // what the refusal says; nullptr: followed
};

void PrintTo(const OriginRow& r, std::ostream* os)
{
    *os << r.from << " -> " << r.next;
}

const OriginRow kOriginRows[] = {
    {"HttpDefaultPortWrittenOut", "http://127.0.0.1/a", "http://127.0.0.1:80/b", nullptr},
    {"HttpDefaultPortLeftOut", "http://127.0.0.1:80/a", "http://127.0.0.1/b", nullptr},
    {"HttpsDefaultPortWrittenOut", "https://127.0.0.1/a", "https://127.0.0.1:443/b", nullptr},
    {"HttpsDefaultPortLeftOut", "https://127.0.0.1:443/a", "https://127.0.0.1/b", nullptr},
    {"SamePortWrittenOut", "http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", nullptr},
    {"HostInCapitals", "http://localhost/a", "http://LocalHost/b", nullptr},
    {"SchemeInCapitals", "HTTP://127.0.0.1/a", "http://127.0.0.1/b", nullptr},
    {"HttpToHttps", "http://127.0.0.1/a", "https://127.0.0.1/b", "another origin"},
    {"HttpsToHttp", "https://127.0.0.1/a", "http://127.0.0.1/b", "another origin"},
    // Each scheme's default port is not the other's.
    {"HttpToTheHttpsPort", "http://127.0.0.1/a", "http://127.0.0.1:443/b", "another origin"},
    {"HttpsToTheHttpPort", "https://127.0.0.1/a", "https://127.0.0.1:80/b", "another origin"},
    {"HttpsToHttpOnTheHttpsPort", "https://127.0.0.1/a", "http://127.0.0.1:443/b", "another origin"},
    {"AnotherPort", "http://127.0.0.1:8080/a", "http://127.0.0.1:8081/b", "another origin"},
    {"ADefaultPortAgainstAnother", "http://127.0.0.1/a", "http://127.0.0.1:8080/b", "another origin"},
    {"AnotherHost", "http://127.0.0.1/a", "http://localhost/b", "another origin"},
    {"CredentialsOnTheSameOrigin", "http://127.0.0.1/a", "http://user:senha@127.0.0.1:80/b", "credentials"},
};

class WriteRedirectOrigin : public ::testing::TestWithParam<OriginRow>
{
};

TEST_P(WriteRedirectOrigin, IsTheSchemeTheHostAndThePortWithItsDefault)
{
    const OriginRow& row = GetParam();
    const QString why =
        zk::http::refusedWriteRedirect(QString::fromUtf8(row.from), QString::fromUtf8(row.next));
    if (!row.refusal) {
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        return;
    }
    EXPECT_TRUE(why.contains(QString::fromUtf8(row.refusal))) << why.toStdString();
    EXPECT_FALSE(why.contains(QStringLiteral("senha"))) << why.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Addresses, WriteRedirectOrigin, ::testing::ValuesIn(kOriginRows),
                         zk::test::RowName{});

} // namespace
