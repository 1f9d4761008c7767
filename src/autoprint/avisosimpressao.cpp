/*
 * Keeps the listeners in a map held by a shared_ptr. Each Inscricao holds only a weak_ptr and its
 * id, so ending it after the AvisosImpressao is gone finds nothing to erase. Ids count up from 1.
 */
#include "autoprint/avisosimpressao.h"

namespace zk::autoprint {

AvisosImpressao::AvisosImpressao() : estado_(std::make_shared<Estado>()) {}

AvisosImpressao::Inscricao AvisosImpressao::inscrever(Ouvinte ouvinte)
{
    std::lock_guard lock(estado_->mutex);
    const int id = ++estado_->proximo;
    estado_->ouvintes.emplace(id, std::move(ouvinte));
    return Inscricao(estado_, id);
}

void AvisosImpressao::avisar(qint64 idpk) const
{
    // Held while the listeners run, so that ending a subscription waits for
    // a call in progress.
    std::lock_guard lock(estado_->mutex);
    // Listeners run in id order, which is subscription order. The non-recursive mutex is held
    // meanwhile, so a listener must not subscribe or end a subscription from inside its call.
    for (const auto& [id, ouvinte] : estado_->ouvintes)
        ouvinte(idpk);
}

AvisosImpressao::Inscricao::Inscricao(Inscricao&& outra) noexcept
    : estado_(std::move(outra.estado_)), id_(outra.id_)
{
    // Clearing the source makes its destructor's reset do nothing, so the moved subscription is
    // not erased.
    outra.estado_.reset();
}

AvisosImpressao::Inscricao& AvisosImpressao::Inscricao::operator=(Inscricao&& outra) noexcept
{
    if (this != &outra) {
        // Ends this object's own subscription before it takes over the other one.
        reset();
        estado_ = std::move(outra.estado_);
        id_ = outra.id_;
        outra.estado_.reset();
    }
    return *this;
}

void AvisosImpressao::Inscricao::reset()
{
    // The lock fails once the notifier's state is gone; then only the weak pointer is dropped.
    // Calling reset again does nothing.
    if (const auto estado = estado_.lock()) {
        std::lock_guard lock(estado->mutex);
        estado->ouvintes.erase(id_);
    }
    estado_.reset();
}

} // namespace zk::autoprint
