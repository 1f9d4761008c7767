#pragma once
// Bounded waiting for the end-to-end tests: a condition is polled until it
// holds or its bound passes. A wait that runs out fails with what it was
// waiting for, never with a bare "timeout"; the bound only ends a wait that
// would otherwise hang, it is never the thing a test checks.
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace zk::test {

// Polls `ready` every 100 ms until it returns true. Fails with
// "<what> did not happen within N s" (and `detail()`, when given, for the
// state last seen) once `bound` has passed.
::testing::AssertionResult waitUntil(const std::string& what, std::chrono::seconds bound,
                                     const std::function<bool()>& ready,
                                     const std::function<std::string()>& detail = {});

} // namespace zk::test
