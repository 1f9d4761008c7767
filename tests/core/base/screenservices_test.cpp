// The screen services' defaults write nothing to standard error at each start
// and screen change; their trace comes only when the log is asked for it.
#include "core/base/screenservices.h"
#include "support/named_rows.h"

#include <QLoggingCategory>
#include <QStringList>
#include <gtest/gtest.h>

namespace zk::test {
namespace {

QStringList& mensagensCapturadas()
{
    static QStringList mensagens;
    return mensagens;
}

void capturarMensagem(QtMsgType, const QMessageLogContext&, const QString& texto)
{
    mensagensCapturadas() << texto;
}

struct CasoServicoPadrao
{
    const char* name;
    void (*chamar)(IScreenServices& screens);
    const char* rastro; // what the trace says when it is asked for
};

void PrintTo(const CasoServicoPadrao& c, std::ostream* os)
{
    *os << c.name;
}

const CasoServicoPadrao kServicosPadrao[] = {
    {"TopBarShown", [](IScreenServices& s) { s.ControleBarra(true); }, "top bar: true"},
    {"SideMenuShown", [](IScreenServices& s) { s.ExibirMenuLateral(); }, "side menu shown"},
    {"SideMenuHidden", [](IScreenServices& s) { s.OcultarMenuLateral(); }, "side menu hidden"},
    {"RouteOpened", [](IScreenServices& s) { s.AbrirRota(QStringLiteral("ROUTE/INICIO"), std::nullopt); },
     "open route: ROUTE/INICIO"},
    {"AutomaticPrintingPaused",
     [](IScreenServices& s) {
         s.AtualizarStatusImpressaoAutomatica(true, SituacaoImpressaoAutomatica::Pausada, QDateTime());
     },
     "automatic printing: paused"},
};

class ServicoPadrao : public ::testing::TestWithParam<CasoServicoPadrao>
{
protected:
    void SetUp() override
    {
        mensagensCapturadas().clear();
        anterior_ = qInstallMessageHandler(capturarMensagem);
    }
    void TearDown() override
    {
        qInstallMessageHandler(anterior_);
        QLoggingCategory::setFilterRules(QString());
    }

private:
    QtMessageHandler anterior_ = nullptr;
};

TEST_P(ServicoPadrao, IsSilentUnlessItsTraceIsSwitchedOn)
{
    setScreenServices(nullptr); // the defaults, as before the window exists
    GetParam().chamar(screenServices());
    EXPECT_TRUE(mensagensCapturadas().isEmpty()) << mensagensCapturadas().join('\n').toStdString();

    QLoggingCategory::setFilterRules(QStringLiteral("zk.screens.info=true"));
    GetParam().chamar(screenServices());
    ASSERT_EQ(mensagensCapturadas().size(), 1);
    EXPECT_TRUE(mensagensCapturadas().first().startsWith(QString::fromUtf8(GetParam().rastro)))
        << mensagensCapturadas().first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Defaults, ServicoPadrao, ::testing::ValuesIn(kServicosPadrao), RowName{});

} // namespace
} // namespace zk::test
