#pragma once
// The busy overlay: covers its parent with a veil and a white card holding a
// spinner, the message and "(Não feche o Zelkória)". While shown it takes the
// keyboard focus, so that the covered screen gets no keys, and gives it back
// when it hides; shown for work the user did not start (takeKeyboard false)
// it leaves the keys where they went, until work that takes them shows it.
#include "shell/frm_pai.h"

#include <QPointer>

class QLabel;

namespace zk {

class BusySpinner;

class TFrmAguardando : public TFrmPai
{
    Q_OBJECT
public:
    explicit TFrmAguardando(QWidget* owner = nullptr);

    // Fills parent, shows msg and comes to the front. Main thread.
    void ExibirAguardando(const QString& msg, QWidget* parent, bool takeKeyboard = true);
    // Hides the overlay. Main thread.
    void FecharAguardando();

    QString Descricao() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QFrame* pnAguardando_ = nullptr;
    BusySpinner* aiLoading_ = nullptr;
    QLabel* lbDescricao_ = nullptr;
    QPointer<QWidget> watchedParent_;
    // Where the keyboard was before the overlay took it; it goes back there.
    QPointer<QWidget> previousFocus_;
    bool holdsKeyboard_ = false;
};

} // namespace zk
