#include "core/base/json.h"

#include <gtest/gtest.h>

namespace {

using zk::Json;

Json doc()
{
    return *zk::tryParseJson(R"({
        "a": {"b": 5, "f": 7.5, "neg": -12, "big": 4294967296, "zero": 0},
        "s": {"int": "7", "comma": "7,5", "dot": "7.5", "S": "S", "T": "TRUE", "f": "False",
              "num0": "0", "num2": "2.5", "sp": " 7", "plus": "+7", "hex": "0x1F", "exp": "1e2",
              "max": "2147483647", "over": "2147483648", "min": "-2147483648"},
        "t": true, "n": null, "arr": [1, {"x": "y"}, [10, 20]], "dotted": {"c": {"d": "deep"}},
        "text": "olá"
    })");
}

TEST(ObterValorJsonTest, TextByPath)
{
    const Json d = doc();
    const struct
    {
        const char* path;
        const char* expected;
    } cases[] = {
        {"a.b", "5"},   {"a.c", ""},    {"a", ""},     {"a.f", "7.5"},         {"a.neg", "-12"},
        {"t", "true"},  {"n", ""},      {"arr", ""},   {"arr[1].x", "y"},      {"arr[2][1]", "20"},
        {"arr[3]", ""}, {"arr[x]", ""}, {"arr.x", ""}, {"dotted.c.d", "deep"}, {"DOTTED.c.d", ""},
        {"", ""},       {"a.", ""},     {"a..b", ""},  {"text", "olá"},        {"arr[1", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk::ObterValorJsonTexto(d, c.path), QString::fromUtf8(c.expected)) << c.path;
}

TEST(ObterValorJsonTest, IntegerConversions)
{
    const Json d = doc();
    const struct
    {
        const char* path;
        int expected;
    } cases[] = {
        {"a.b", 5},     {"a.f", 0},
        {"a.neg", -12}, {"a.big", 0},
        {"s.int", 7},   {"s.comma", 0},
        {"s.dot", 0},   {"t", 1},
        {"n", 0},       {"a", 0},
        {"s.sp", 0},    {"s.plus", 7},
        {"s.hex", 0},   {"s.max", 2147483647},
        {"s.over", 0},  {"s.min", -2147483647 - 1},
        {"missing", 0}, {"arr[0]", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk::ObterValorJsonInteiro(d, c.path), c.expected) << c.path;
}

TEST(ObterValorJsonTest, DoubleConversions)
{
    const Json d = doc();
    const struct
    {
        const char* path;
        double expected;
    } cases[] = {
        {"a.b", 5.0},     {"a.f", 7.5}, {"s.dot", 7.5}, {"s.comma", 0.0}, {"t", 1.0},
        {"s.exp", 100.0}, {"s.S", 0.0}, {"n", 0.0},     {"a", 0.0},       {"s.plus", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(zk::ObterValorJsonDouble(d, c.path), c.expected) << c.path;
}

TEST(ObterValorJsonTest, BooleanConversions)
{
    const Json d = doc();
    const struct
    {
        const char* path;
        bool expected;
    } cases[] = {
        {"t", true},   {"s.S", false},    {"s.T", true},      {"s.f", false},
        {"a.b", true}, {"a.zero", false}, {"s.num0", false},  {"s.num2", true},
        {"n", false},  {"a", false},      {"missing", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk::ObterValorJsonBoolean(d, c.path), c.expected) << c.path;
}

TEST(ObterValorJsonTest, ArrayAndObjectPointIntoTheDocument)
{
    Json d = doc();
    EXPECT_EQ(zk::ObterValorJsonArray(d, "a"), nullptr);
    EXPECT_EQ(zk::ObterValorJsonObjeto(d, "arr"), nullptr);
    EXPECT_EQ(zk::ObterValorJsonObjeto(d, "n"), nullptr);
    Json* arr = zk::ObterValorJsonArray(d, "arr");
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->size(), 3u);
    Json* obj = zk::ObterValorJsonObjeto(d, "arr[1]");
    ASSERT_NE(obj, nullptr);
    (*obj)["x"] = "changed";
    EXPECT_EQ(zk::ObterValorJsonTexto(d, "arr[1].x"), "changed");
}

TEST(ObterValorJsonTest, ReadersOnNonContainersGiveDefaults)
{
    const Json scalar = 3;
    EXPECT_EQ(zk::ObterValorJsonTexto(scalar, "a"), "");
    EXPECT_EQ(zk::ObterValorJsonTexto(scalar, ""), "3");
    EXPECT_EQ(zk::ObterValorJsonInteiro(Json(), "a.b[0]"), 0);
}

TEST(JsonPairsTest, ReplacedPairMovesToTheEnd)
{
    Json o = Json::object();
    o["a"] = 1;
    o["b"] = 2;
    zk::SubstituirParJson(o, "a", "novo");
    EXPECT_EQ(o.dump(), R"({"b":2,"a":"novo"})");

    Json untouched = Json::object({{"a", 1}});
    zk::SubstituirParJson(untouched, "", "x");
    EXPECT_EQ(untouched.dump(), R"({"a":1})");
    Json null;
    zk::SubstituirParJson(null, "a", "x");
    EXPECT_TRUE(null.is_null());
}

TEST(JsonPairsTest, AddIntegerAndRemove)
{
    Json o = Json::object();
    zk::AdicionarParInteiro(o, "emp", 42);
    zk::AdicionarParInteiro(o, "x", 1);
    zk::AdicionarParInteiro(o, "emp", 43);
    EXPECT_EQ(o.dump(), R"({"emp":43,"x":1})");
    Json notObject = Json::array();
    EXPECT_THROW(zk::AdicionarParInteiro(notObject, "a", 1), std::invalid_argument);

    EXPECT_TRUE(zk::RemoverParJson(o, "emp"));
    EXPECT_TRUE(zk::RemoverParJson(o, "absent"));
    EXPECT_EQ(o.dump(), R"({"x":1})");
    EXPECT_FALSE(zk::RemoverParJson(o, ""));
    Json null;
    EXPECT_FALSE(zk::RemoverParJson(null, "x"));
}

TEST(JsonAsciiWriterTest, EscapesEverythingOutsidePrintableAscii)
{
    Json o = Json::object();
    o["t"] = std::string("a\nb\tc\x01\"\\/") + "ç€😀";
    o["n"] = 2.5;
    const std::string out = zk::JsonParaTextoAscii(o);
    for (const unsigned char c : out)
        EXPECT_TRUE(c >= 32 && c < 128) << int(c);
    EXPECT_EQ(out, R"({"t":"a\u000ab\u0009c\u0001\"\\/\u00e7\u20ac\ud83d\ude00","n":2.5})");
    // Round trip gives the same document back.
    EXPECT_EQ(*zk::tryParseJson(out), o);
}

TEST(JsonAsciiWriterTest, InvalidUtf8DoesNotThrow)
{
    Json o = Json::object();
    o["bad"] = std::string("a\xE7z");
    std::string out;
    EXPECT_NO_THROW(out = zk::JsonParaTextoAscii(o));
    EXPECT_EQ(out, R"({"bad":"a\ufffdz"})");
}

TEST(TryParseJsonTest, MalformedInputGivesNothing)
{
    const char* bad[] = {"", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":1} x", "\"\xff\""};
    for (const char* text : bad)
        EXPECT_FALSE(zk::tryParseJson(text).has_value()) << text;
    EXPECT_FALSE(zk::tryParseJson(std::string(100000, '[')).has_value());
    EXPECT_TRUE(zk::tryParseJson(QStringLiteral("{\"a\":\"ç\"}")).has_value());
    EXPECT_TRUE(zk::tryParseJson(QByteArray("[1]")).has_value());
}

} // namespace
