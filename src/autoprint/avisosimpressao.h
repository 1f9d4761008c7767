#pragma once
// Tells whoever listens that a print wrote its outcome (printed or failed)
// into a queue row, so a screen listing that row can show it at once.
//
// Contract:
// - avisar() may be called from any thread; each listener is called on
//   that thread, so a listener only hands the key on to its own thread.
// - A subscription ends when its Inscricao is destroyed or reset; once that
//   returns, its listener is never called again (a call running meanwhile
//   is waited for).
// - An Inscricao may outlive the AvisosImpressao it came from.
#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace zk::autoprint {

class AvisosImpressao
{
    struct Estado;

public:
    using Ouvinte = std::function<void(qint64 idpk)>;

    class Inscricao
    {
    public:
        Inscricao() = default;
        ~Inscricao() { reset(); }
        Inscricao(Inscricao&& outra) noexcept;
        Inscricao& operator=(Inscricao&& outra) noexcept;
        Inscricao(const Inscricao&) = delete;
        Inscricao& operator=(const Inscricao&) = delete;
        void reset();

    private:
        friend class AvisosImpressao;
        Inscricao(std::weak_ptr<Estado> estado, int id) : estado_(std::move(estado)), id_(id) {}
        std::weak_ptr<Estado> estado_;
        int id_ = 0;
    };

    AvisosImpressao();
    [[nodiscard]] Inscricao inscrever(Ouvinte ouvinte);
    void avisar(qint64 idpk) const;

private:
    struct Estado
    {
        std::mutex mutex;
        std::map<int, Ouvinte> ouvintes;
        int proximo = 0;
    };
    std::shared_ptr<Estado> estado_;
};

} // namespace zk::autoprint
