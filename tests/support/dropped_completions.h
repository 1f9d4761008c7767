#pragma once
// Ends a fixture's background work for good before it destroys what that
// work's completions use (a window, a runtime). A completion is queued before
// its work counts as finished and may start more work, so waiting and
// serving events can still leave one queued, to run in the next test after
// its objects are gone. While an instance lives, completions are dropped, as
// they are once the program begins to close; it waits for the running work
// and discards every completion already queued.
namespace zk::test {

class DroppedCompletions
{
public:
    DroppedCompletions();
    ~DroppedCompletions();
    DroppedCompletions(const DroppedCompletions&) = delete;
    DroppedCompletions& operator=(const DroppedCompletions&) = delete;
};

} // namespace zk::test
