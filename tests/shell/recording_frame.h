#pragma once
// A screen that writes every hook the router calls into a shared log, as
// "<name>.<hook>" (with the parameters' JSON for SetParams and SetOnReturn).
#include "shell/frm_pai.h"

#include <QStringList>
#include <functional>

namespace zk::test {

class RecordingFrame : public TFrmPai
{
    Q_OBJECT
public:
    RecordingFrame(QWidget* owner, QString name, QStringList* log)
        : TFrmPai(owner), name_(std::move(name)), log_(log)
    {}

    void SetParams(const Json& params) override
    {
        add(QStringLiteral("SetParams ") + QString::fromStdString(params.dump()));
        if (throwInSetParams)
            throw std::runtime_error("SetParams failed");
    }
    void SetOnReturn(const Json& params) override
    {
        add(QStringLiteral("SetOnReturn ") + QString::fromStdString(params.dump()));
    }
    void LoadLayout() override { add(QStringLiteral("LoadLayout")); }
    void OnEnter() override
    {
        add(QStringLiteral("OnEnter"));
        if (throwInEnter)
            throw std::runtime_error("enter failed");
    }
    void OnExit() override
    {
        add(QStringLiteral("OnExit"));
        if (throwInExit)
            throw std::runtime_error("exit failed");
    }

    bool throwInSetParams = false;
    bool throwInEnter = false;
    bool throwInExit = false;
    int typed = 0; // stands for what the user entered on the screen

private:
    void add(const QString& hook) { log_->append(name_ + QLatin1Char('.') + hook); }

    QString name_;
    QStringList* log_;
};

} // namespace zk::test
