/*
 * Stores secrets in the system credential service through QtKeychain, with each call bounded in
 * time. Calls from any thread are posted to a private thread with its own event loop, where a job
 * is created and started. A promise then carries the job's result back to the waiting caller.
 * Unavailability, a timeout included, raises SecretStoreUnavailable. After a single timeout every
 * later call fails at once. createSystemSecretStore pairs this store with the encrypted-file store
 * inside a FallbackSecretStore.
 */
#include "platform/keychainsecretstore.h"

#include "core/session/encryptedfilesecretstore.h"
#include "core/session/fallbacksecretstore.h"

#include <QFileInfo>
#include <QObject>
#include <QThread>
#include <future>
#include <qt6keychain/keychain.h>

namespace zk {

struct KeychainSecretStore::Outcome
{
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout), thread_(std::make_unique<QThread>())
{
    thread_->setObjectName(QStringLiteral("keychain"));
    // The context object lives in the worker thread, so calls queued to it run there. The finished
    // connection deletes it in that thread when quit() ends the loop.
    auto context = std::make_unique<QObject>();
    context->moveToThread(thread_.get());
    context_ = context.release();
    QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater);
    thread_->start();
}

KeychainSecretStore::~KeychainSecretStore()
{
    thread_->quit();
    // A call into the credential service that never returned holds the
    // thread; destroying a running thread would abort the program, so it is
    // left to end with the process.
    if (!thread_->wait(2000))
        (void)thread_.release();
}

KeychainSecretStore::Outcome KeychainSecretStore::run(const std::function<QKeychain::Job*()>& makeJob)
{
    // Once a call has timed out, the service is treated as hung and no further job is posted.
    if (stuck_.load())
        throw SecretStoreUnavailable("O serviço de credenciais do sistema não respondeu.");
    // The promise is shared with the job's callback because the callback can still fire after run
    // has given up waiting and returned.
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    QMetaObject::invokeMethod(
        context_,
        [makeJob, promise]() {
            QKeychain::Job* job = makeJob();
            job->setAutoDelete(true);
            // QtKeychain's own fallback keeps secrets in clear text: never.
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* done) {
                Outcome outcome;
                outcome.error = done->error();
                outcome.errorString = done->errorString();
                // Only read jobs carry text; write and delete outcomes keep it empty.
                if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
                    outcome.text = read->textData();
                promise->set_value(outcome);
            });
            job->start();
        },
        Qt::QueuedConnection);
    // With the default timeout of five seconds, a service that has not finished by then marks the
    // store stuck for good.
    if (future.wait_for(timeout_) != std::future_status::ready) {
        stuck_.store(true);
        throw SecretStoreUnavailable("O serviço de credenciais do sistema não respondeu a tempo.");
    }
    Outcome outcome = future.get();
    // EntryNotFound is not an error here: get turns it into no value, and put and remove let it
    // pass. A service that is missing or failing becomes SecretStoreUnavailable so the fallback
    // takes over, and any other refusal becomes SecretStoreError.
    switch (outcome.error) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        return outcome;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        throw SecretStoreUnavailable(
            QStringLiteral("O serviço de credenciais do sistema não está disponível: %1")
                .arg(outcome.errorString)
                .toStdString());
    default:
        throw SecretStoreError(QStringLiteral("O serviço de credenciais do sistema recusou a operação: %1")
                                   .arg(outcome.errorString)
                                   .toStdString());
    }
}

std::optional<QString> KeychainSecretStore::get(const QString& key)
{
    const QString service = service_;
    const Outcome outcome = run([service, key]() {
        auto* job = new QKeychain::ReadPasswordJob(service); // deletes itself when finished
        job->setKey(key);
        return job;
    });
    // A missing entry gives no value; a found entry is returned even when its text is empty.
    if (outcome.error == QKeychain::EntryNotFound)
        return std::nullopt;
    return outcome.text;
}

void KeychainSecretStore::put(const QString& key, const QString& secret)
{
    const QString service = service_;
    // Success returns nothing; every failure leaves as an exception thrown from run.
    run([service, key, secret]() {
        auto* job = new QKeychain::WritePasswordJob(service); // deletes itself when finished
        job->setKey(key);
        job->setTextData(secret);
        return job;
    });
}

void KeychainSecretStore::remove(const QString& key)
{
    const QString service = service_;
    run([service, key]() {
        auto* job = new QKeychain::DeletePasswordJob(service); // deletes itself when finished
        job->setKey(key);
        return job;
    });
}

std::unique_ptr<ISecretStore> createSystemSecretStore(NotaFallback nota)
{
    const QString secretsFile = EncryptedFileSecretStore::defaultSecretsFile();
    // By default the hand-over to the file store is noted nowhere; only UmaVezPorDispositivo sets
    // a note kept beside the secrets file.
    FallbackSecretStore::Note anotar = [](const QString&) {
    };
    if (nota == NotaFallback::UmaVezPorDispositivo)
        anotar = notaUmaVezPorDispositivo(QFileInfo(secretsFile).absolutePath() +
                                          QStringLiteral("/credenciais.aviso"));
    // The keychain store comes first and the encrypted file is the fallback, both at their default
    // locations.
    return std::make_unique<FallbackSecretStore>(
        std::make_unique<KeychainSecretStore>(),
        std::make_unique<EncryptedFileSecretStore>(secretsFile, EncryptedFileSecretStore::defaultKeyFile()),
        std::move(anotar));
}

} // namespace zk
