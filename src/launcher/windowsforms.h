#pragma once

#include <string>

#include "base/process.h"
#include "base/result.h"
#include "launcher/lookpath.h"

namespace launcher {

// The Windows terminal forms, chosen by shellName(program). `toolPath` is the full path of the
// assistant to run (empty: none); every shell is started by the full path lookPath finds:
//   "", "cmd"     <cmd> [/S /K ""<tool>""]                      own console, in dir
//   "pwsh"        <pwsh> [-NoExit -Command "& '<tool>'"]         own console, in dir
//   "powershell"  <powershell> [-NoExit -Command "& '<tool>'"]   own console, in dir
//   "wt"          <wt> -d <dir> [<cmd> /K <tool>]
//   anything else cmd /c start "" /D "<dir>" "<program>"   (the tool is not passed)
// A prompt (PassablePrompt) follows the tool as its one argument: ""<tool>" "<prompt>"" for cmd,
// '<prompt>' for PowerShell. The Windows Terminal joins the words of the command it runs anew, so
// cmd would get a line whose quotes it strips by its own rules; with a prompt it runs
// <powershell> -NoExit -Command "& '<tool>' '<prompt>'" instead, which reads alike either way.
// cmd searches the current folder before PATH, so a "codex.cmd" or "node.cmd" in a cloned
// project would run instead of the installed tools: the tool goes by its full path and every
// form sets NoDefaultCurrentDirectoryInExePath for what the tool itself starts. Windows
// PowerShell would prefer npm's codex.ps1, which its default policy refuses: "&" runs the path.
// The cmd forms carry their exact command line in windowsCommandLine, as cmd reads it by rules
// of its own. A folder, program or tool path that holds a double quote or a control character
// (neither can be part of a Windows file name) is refused, since it could end the quoting.
base::Result<base::Command> windowsTerminalCommand(const std::string& dir,
                                                   const std::string& toolPath,
                                                   const std::string& program,
                                                   const LookPath& lookPath,
                                                   const std::string& prompt = {});

// True for the settings that select one of the shell forms above.
bool windowsStartsCommands(const std::string& program);

}  // namespace launcher
