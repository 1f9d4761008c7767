#pragma once
// synccheck's commands: one row per command, name -> what it needs and its
// handler. To add a command, write its handler in a file of its own and add
// its row in commands.cpp.
#include "arguments.h"

#include <QTextStream>
#include <functional>
#include <vector>

namespace zk::sync {
class Runtime;
class TSincronizador;
struct RunResult;
} // namespace zk::sync

namespace zk::synccheck {

struct Context
{
    sync::Runtime& runtime;
    const Arguments& args;
    QTextStream& out; // standard output: the command's result lines
    QTextStream& err; // standard error: progress and reasons
};

enum class Needs
{
    Nothing, // runs without a signed-in user (login)
    User,    // an open user
    Company, // an open user and an open company
};

struct Command
{
    const char* name;
    Needs needs;
    // Checks the arguments before anything runs; the reason they are
    // unusable, or an empty text. May be empty (anything goes).
    std::function<QString(const Arguments&)> check;
    // Runs the command and gives the exit code; throws on errors (exit 1).
    std::function<int(Context&)> run;
};

const std::vector<Command>& commands();
const Command* findCommand(const QString& name);

// Runs step under the synchronization gate (another run holding it makes
// this one incomplete) and gives the exit code of its result, whose reason
// goes to standard error.
int soPortao(Context& context, const std::function<sync::RunResult(sync::TSincronizador&)>& step);

// The command handlers.
QString checkLogin(const Arguments& args);
int runLogin(Context& context);
QString checkGet(const Arguments& args);
int runGet(Context& context);
int runPending(Context& context);
int runUpload(Context& context);
int runErrors(Context& context);
int runFull(Context& context);
int runChanges(Context& context);
int runAfterUpdate(Context& context);

} // namespace zk::synccheck
