#pragma once
// The main window shown with a field that has the keyboard, for the tests
// of who holds the keyboard while the busy overlay is up: keys are typed on
// the window, and once the overlay closes the field must have the keyboard
// again.
#include "shell/frm_background.h"

#include <QLineEdit>
#include <memory>

namespace zk::test {

class JanelaComCampo
{
public:
    // Shows the window and focuses the field; fails the test (call it under
    // ASSERT_NO_FATAL_FAILURE) when the window cannot be made active.
    void abrir();
    // Types "ab" on the window; the overlay must be up.
    void digitar();
    // Closes the overlay, which must hide and leave the field the keyboard.
    void fecharAguardando();

    std::unique_ptr<TFrmBackGround> janela;
    QLineEdit* campo = nullptr;
};

} // namespace zk::test
