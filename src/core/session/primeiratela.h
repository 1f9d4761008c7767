#pragma once
// The first screen a company opens on, chosen from its settings.
#include "core/base/json.h"

#include <QString>
#include <functional>
#include <optional>

namespace zk {

class TParametros;

struct PrimeiraTela
{
    QString rota;
    std::optional<Json> parametros; // none, or a JSON object
    bool exibirMenu = false;        // show the side menu and the top bar first
};

// setting(path) gives a setting's text (empty when missing). Comparisons are
// exact.
PrimeiraTela EscolherPrimeiraTela(const std::function<QString(const QString&)>& setting);
PrimeiraTela EscolherPrimeiraTela(const TParametros& parametros);

} // namespace zk
