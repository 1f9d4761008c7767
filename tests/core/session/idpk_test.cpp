/*
 * Checks that zk::ehIdpk accepts only an optional leading minus followed by decimal digits, with
 * no spaces, plus sign, decimal point, exponent or hex prefix, and refuses a 19-digit string while
 * accepting an 18-digit one. It also checks that zk::exigirIdpk returns the parsed number, or
 * throws std::invalid_argument whose message names the expected kind and quotes the refused text.
 */
#include "core/session/idpk.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(IdpkTest, OnlyPlainWholeNumbersAreIds)
{
    const struct
    {
        const char* text;
        bool id;
    } cases[] = {
        {"12", true},
        {"-3", true},
        {"0", true},
        {"", false},
        {" 12", false},
        {"12 ", false},
        {"1e3", false},
        {"1.0", false},
        {"0x1F", false},
        {"+5", false},
        {"1 or 1=1", false},
        {"1;drop", false},
        {"123456789012345678", true},
        {"1234567890123456789", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk::ehIdpk(QString::fromUtf8(c.text)), c.id) << c.text;
}

TEST(IdpkTest, RefusalNamesWhatWasExpectedInReadableText)
{
    EXPECT_EQ(zk::exigirIdpk("42", "usuário"), 42);
    try {
        zk::exigirIdpk("1 or 1=1", "usuário");
        FAIL() << "a text that is not a number was accepted";
    } catch (const std::invalid_argument& e) {
        // The message is compared as UTF-8 text, so the accented word passed in must survive into
        // what().
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Identificador de usuário inválido: \"1 or 1=1\"."));
    }
}

} // namespace
