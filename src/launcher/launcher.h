// launcher: opens a terminal in a project's folder, with Codex or Claude running there.
// Named for launching the tools; the terminal forms of every platform live here too.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace launcher {

// The errors of a terminal start of launcher's own (worded for the user in ui); a program that
// is not found or does not start gives base's process errors.
// A prompt this terminal setting cannot be handed (see OpenTerminal).
extern const base::Error ErrPromptNotPassable;
// No terminal program of the known ones is on the search path.
extern const base::Error ErrNoTerminal;
// The payload of a path that a Windows command line cannot carry.
struct UnquotablePath {
    std::string path;
};

// True when `name` is found on the search path; false for every lookup failure.
bool Available(const std::string& name);

// Opens a new terminal window in `dir`, running `command` there when it is not empty, in the
// terminal program the user chose (empty: the system's usual one). The command is looked up on
// the search path and started by its full path. Returns once the terminal is started; an error
// when it could not be started or the command is not found.
base::Error OpenTerminal(const std::string& dir, const std::string& command,
                         const std::string& program);

// The same for a caller that already looked the command up (in a worker): `toolPath` is its
// full path, empty when there is no command. A `prompt` (the app's own fixed text, see
// PassablePrompt) goes to the command as its one argument; it is refused when it is not
// passable or the terminal setting cannot run a command (StartsCommands).
base::Error OpenTerminal(const std::string& dir, const std::string& command,
                         const std::string& program, const std::string& toolPath,
                         const std::string& prompt = {});

// True when the terminal program setting is a form that runs the command it is given: the
// system's usual terminal and the shells and terminals the app knows. A program of the user's
// own choosing is only opened in the folder and never receives a command.
bool StartsCommands(const std::string& program);

// True when `prompt` may be handed through a shell's command line: not empty, and none of
// ; & % ^ " ! nor a control character, which cmd, PowerShell or the Windows Terminal would read.
bool PassablePrompt(std::string_view prompt);

}  // namespace launcher
