#pragma once
// A real database with one company (10, "Loja Zelkoria", Curitiba/PR) and its
// print identity, the settings of automatic printing, a template cache with
// no service behind it, and queue rows made from sale and invoice records.
#include "autoprint/impressaodocumento.h"
#include "core/session/cachearquivos.h"
#include "core/session/parametros.h"
#include "core/session/session_db_fixture.h"
#include "support/recording_screen_services.h"

namespace zk::test {

class AutoprintDbTest : public SessionDbTest
{
public:
    static constexpr qint64 kEmpresa = 10;
    static constexpr qint64 kOutra = 20;

    void SetUp() override;

    // Replaces settings under "impressao_automatica." (the rest keep their defaults).
    void definirParametros(const Json& automatica);
    // A sale record: number, customer, two items, a payment with change.
    static Json venda(const QString& numero = QStringLiteral("1001"),
                      const QString& cliente = QStringLiteral("Maria Souza"));
    // A queue row; its key.
    qint64 addFila(const QString& tipo, const QString& numero, const QString& dados,
                   const QString& ultimaAlteracao = QStringLiteral("2024-05-10 14:30:00"),
                   const QString& status = QStringLiteral("Aberta"), qint64 empresa = kEmpresa);
    // A template row of a kind; path is the custom copy's file.
    void addModelo(qint64 idpk, const QVariant& empresa, const QString& tipo, const QString& caminho,
                   const QString& editavel = QStringLiteral("N"),
                   const QString& excluido = QStringLiteral("N"));
    // The sales template of the resources, as a custom copy; its path.
    QString modeloVenda();
    QString arquivo(const QString& relative) const { return path(relative); }
    QVariant filaValor(qint64 idpk, const char* column);

    autoprint::AmbienteImpressao ambiente() { return {*db, parametros, cache}; }
    autoprint::PedidoImpressao pedido(qint64 idpk, autoprint::TModeloImpressao modelo,
                                      bool visualizacao = false, const QString& pdf = {});

    RecordingScreenServices screens;
    TParametros parametros;
    CacheArquivos cache{[] {
        return false;
    }};
};

} // namespace zk::test
