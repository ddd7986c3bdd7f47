/*
 * Chooses how a project folder is opened: Folder goes to the openFolder callback, the rest to a
 * terminal running the program from the settings. Assistants add their command name, tool path and
 * prompt.
 */
#include "model/launch.h"

#include "config/config.h"
#include "launcher/launcher.h"

namespace model {

base::Error launch(Launch what, const std::string& folder, const ToolPaths& tools,
                   const QSettings& prefs, const OpenFolder& openFolder,
                   const std::string& prompt) {
    if (what == Launch::Folder) return openFolder(folder);
    const std::string program = config::TerminalProgram(prefs).toStdString();
    switch (what) {
        case Launch::Codex:
            return launcher::OpenTerminal(folder, "codex", program, tools.codex, prompt);
        case Launch::Claude:
            return launcher::OpenTerminal(folder, "claude", program, tools.claude, prompt);
        // Folder has already returned above and stands here so that the switch names every Launch
        // value.
        case Launch::Terminal:
        case Launch::Folder:
            break;
    }
    return launcher::OpenTerminal(folder, "", program, "");
}

bool terminalStartsAssistants(const QSettings& prefs) {
    return launcher::StartsCommands(config::TerminalProgram(prefs).toStdString());
}

}  // namespace model
