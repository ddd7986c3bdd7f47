#pragma once

#include <string>

#include "base/process.h"
#include "base/result.h"

namespace launcher {

// The Windows terminal forms, chosen by shellName(program):
//   "", "cmd"     cmd /c start "" /D "<dir>" cmd [/K <command>]
//   "pwsh"        cmd /c start "" /D "<dir>" pwsh [-NoExit -Command <command>]
//   "powershell"  cmd /c start "" /D "<dir>" powershell [-NoExit -Command <command>]
//   "wt"          wt -d <dir> [cmd /K <command>]   (standard argument quoting)
//   anything else cmd /c start "" /D "<dir>" "<program>"   (the command is not passed)
// cmd reads its command line by rules of its own (a quote starts and ends literal text, "&",
// "|", "^", "<", ">" are live outside quotes), so the start forms carry their exact command line
// in windowsCommandLine, with the folder and a named program always in quotes. "start" sets the
// working folder itself, so no folder ever becomes part of a script.
// A folder or program that contains a double quote or a control character (neither can occur in
// a Windows file name) is refused, since it could end the quoting.
base::Result<base::Command> windowsTerminalCommand(const std::string& dir,
                                                   const std::string& command,
                                                   const std::string& program);

}  // namespace launcher
