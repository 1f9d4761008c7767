/*
 * Tests for TRouteParams, which builds a JSON object of named route parameters through chained
 * AddPair calls that return the same object. Obj() exposes that object, and its dump() is compared
 * with the expected text. SetObj replaces the whole object but accepts only a JSON object.
 */
#include "qt_printers.h"
#include "shell/route_params.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

TEST(RouteParamsTest, EachOverloadStoresItsJsonType)
{
    const Json nested = Json::parse(R"({"a":[1,2]})");
    auto p = TRouteParams::New();
    p->AddPair("texto", QStringLiteral("ação"))
        .AddPair("literal", "escolha_etiqueta")
        .AddPair("inteiro", 7)
        .AddPair("real", 2.5)
        .AddPair("logico", true)
        .AddPair("data", QDate(2024, 3, 9))
        .AddPair("datahora", QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7)))
        .AddPair("json", &nested)
        .AddPair("nulo", static_cast<const Json*>(nullptr));

    // Keys appear in the order they were added. Dates serialise as day/month/year, with the time
    // after a space. The null Json pointer adds no key at all.
    EXPECT_EQ(p->Obj().dump(), R"({"texto":"ação","literal":"escolha_etiqueta","inteiro":7,"real":2.5,)"
                               R"("logico":true,"data":"09/03/2024","datahora":"09/03/2024 14:05:07",)"
                               R"("json":{"a":[1,2]}})");
    // A text literal stays a text: it must not fall into the Boolean overload.
    EXPECT_TRUE(p->Obj()["literal"].is_string());
    // The integer must stay an integer and not be widened by the floating-point overload.
    EXPECT_TRUE(p->Obj()["inteiro"].is_number_integer());
}

TEST(RouteParamsTest, NewParametersAreAnEmptyObject)
{
    EXPECT_EQ(TRouteParams::New()->Obj().dump(), "{}");
}

TEST(RouteParamsTest, AddingAKeyAgainKeepsTheFirstValue)
{
    auto p = TRouteParams::New();
    p->AddPair("acao", "escolha_etiqueta").AddPair("acao", "adicionar_produto");
    // A repeated key is ignored rather than overwritten, so the second "acao" value is lost.
    EXPECT_EQ(p->Obj().dump(), R"({"acao":"escolha_etiqueta"})");
}

TEST(RouteParamsTest, SetObjAcceptsOnlyObjects)
{
    auto p = TRouteParams::New();
    p->SetObj(Json::parse(R"({"x":1})"));
    EXPECT_EQ(p->Obj().dump(), R"({"x":1})");
    for (const char* text : {"[1]", "\"x\"", "null", "3"})
        EXPECT_THROW(p->SetObj(Json::parse(text)), std::invalid_argument) << text;
    // Each rejected SetObj throws before changing anything, so the earlier object survives all
    // four attempts.
    EXPECT_EQ(p->Obj().dump(), R"({"x":1})");
}

} // namespace
} // namespace zk
