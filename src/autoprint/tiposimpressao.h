#pragma once
// The print models of a queue row and the two switches of automatic printing.
namespace zk::autoprint {

// What a queue row prints as: the invoice as a DANFE page or as volume
// labels, or one of the four sales document kinds; miNenhum for none.
enum class TModeloImpressao
{
    miNenhum,
    miNfeRetrato,
    miNfeEtiquetaVolume,
    miVenda,
    miPedido,
    miOrcamento,
    miBonificacao,
};

// Automatic printing on or off.
enum class TStatusImpressaoAutomatica
{
    siaAtivada,
    siaDesativada,
};

// The periodic document search on or off.
enum class TStatusBuscaDocumentos
{
    sbdAtivada,
    sbdDesativada,
};

} // namespace zk::autoprint
