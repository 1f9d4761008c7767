#pragma once
// Work the user did not start (the printing timer's synchronization) shows
// the busy overlay without taking the keyboard: while one of these lives on
// a thread, the overlay texts that thread shows leave the keys where the
// user is typing, so no key typed meanwhile is lost to the overlay. The
// overlay still covers the screen, and an overlay that the user's own work
// showed keeps the keyboard it took. Scopes nest; each thread has its own.
namespace zk {

class OverlayLeavesKeyboard
{
public:
    OverlayLeavesKeyboard();
    ~OverlayLeavesKeyboard();
    OverlayLeavesKeyboard(const OverlayLeavesKeyboard&) = delete;
    OverlayLeavesKeyboard& operator=(const OverlayLeavesKeyboard&) = delete;

    // Whether the calling thread is inside one.
    static bool active();

private:
    bool previous_;
};

} // namespace zk
