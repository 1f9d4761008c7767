#pragma once
// Where the side menu's two entries lead, from the open company's settings
// (an empty text counts as not set):
//   "Etiquetas": no paper type -> "ROUTE/TIPOIMPRESSAO"; a paper type and no
//     default model -> "ROUTE/MODELOETIQUETA" {acao: "escolher_modelo_etiqueta"};
//     both -> "ROUTE/INSERCAOITENSIMPRESSAO" {acao: "escolha_etiqueta",
//     etiqueta_selecionada: the model key}.
//   "Impressões": neither document printer set -> the configuration;
//     otherwise the documents screen when a search interval is set, else the
//     configuration. No parameters.
#include "core/session/primeiratela.h"

#include <QString>
#include <functional>

namespace zk {

using LeituraParametro = std::function<QString(const QString& path)>;

PrimeiraTela RotaMenuEtiquetas(const LeituraParametro& setting);
PrimeiraTela RotaMenuImpressoes(const LeituraParametro& setting);

} // namespace zk
