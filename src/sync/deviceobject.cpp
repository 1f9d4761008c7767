/*
 * Builds the login's device object from the platform device queries and the given
 * integrated-system id, each text converted to UTF-8 for the JSON.
 */
#include "sync/deviceobject.h"

#include "core/base/device.h"

namespace zk::sync {

Json deviceObject(int sistemaIntegradoIdpk)
{
    Json device = Json::object();
    device["dis_sistema_integrado_idpk"] = sistemaIntegradoIdpk;
    device["dis_descricao"] = ObterNomeDispositivo().toStdString();
    device["dis_token"] = ObterTokenDispositivo(QString()).toStdString();
    device["dis_sistema_operacional"] = ObterSistemaOperacional().toStdString();
    device["dis_sistema_operacional_versao"] = ObterVersaoSistemaOperacional().toStdString();
    return device;
}

} // namespace zk::sync
