/*
 * Each scope saves the calling thread's flag, sets it, and restores the saved value when
 * destroyed, so nested scopes unwind correctly.
 */
#include "core/base/overlaykeyboard.h"

namespace zk {
namespace {

thread_local bool overlayLeavesKeyboardHere = false;

} // namespace

OverlayLeavesKeyboard::OverlayLeavesKeyboard() : previous_(overlayLeavesKeyboardHere)
{
    overlayLeavesKeyboardHere = true;
}

OverlayLeavesKeyboard::~OverlayLeavesKeyboard()
{
    overlayLeavesKeyboardHere = previous_;
}

bool OverlayLeavesKeyboard::active()
{
    return overlayLeavesKeyboardHere;
}

} // namespace zk
