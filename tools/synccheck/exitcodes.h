#pragma once
// synccheck's exit codes, the contract scripts read.
namespace zk::synccheck {

constexpr int kExitComplete = 0;   // the command did all it had to
constexpr int kExitError = 1;      // arguments, no user or link, refused sign-in, database
constexpr int kExitIncomplete = 3; // it ran, but some download or upload did not complete

} // namespace zk::synccheck
