#pragma once
// The base of every screen: a light blue-grey frame holding one white panel
// (PnFundo) in which the screen builds its content, plus the operations
// through which the router and the rest of the system talk to a screen.
#include "core/base/json.h"

#include <QFrame>

namespace zk {

enum class TFrEventsState
{
    fsEnabledEvents = 0,
    fsDisabledEvents = 1,
    // Like fsDisabledEvents, but back to fsEnabledEvents each time the frame
    // becomes the active screen.
    fsDisabledEventsWithAutoReturn = 2
};

class TFrmPai : public QFrame
{
    Q_OBJECT
public:
    explicit TFrmPai(QWidget* owner = nullptr);
    ~TFrmPai() override;

    TFrEventsState FrameState() const { return frameState_; }
    void setFrameState(TFrEventsState state) { frameState_ = state; }

    // Receives the route parameters (a JSON object). The object belongs to
    // the caller: copy what is needed during the call.
    virtual void SetParams(const Json& params);
    // Called just before SetParams when an existing screen is opened again
    // with parameters.
    virtual void SetOnReturn(const Json& params);
    // Called each time the screen is about to be shown.
    virtual void LoadLayout();
    // Refreshes what the screen shows after a synchronization brought data.
    virtual void AtualizarTela();

    // Enter and exit handlers, called by the router only when the screen
    // becomes or stops being the active one. The router may call OnExit while
    // the main window is being destroyed, after the signed-in user, the open
    // company and the synchronization are gone: an override must not touch
    // them.
    virtual void OnEnter();
    virtual void OnExit();

    QFrame* PnFundo() const { return pnFundo_; }

private:
    QFrame* pnFundo_ = nullptr;
    TFrEventsState frameState_ = TFrEventsState::fsEnabledEvents;
};

} // namespace zk
