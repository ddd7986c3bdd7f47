#pragma once

#include <optional>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "gitclone/gitclone.h"
#include "tidewillowapi/project.h"

namespace model {

// Where a project's working copy stands.
enum class ProjectState {
    Unusable,       // the slug cannot name a folder: no actions, for good
    NotCloned,      // no folder yet
    Cloning,
    Cloned,         // a folder is there, nothing under way
    Synchronising,
    Conflict,       // the last synchronisation stopped at a merge conflict
    Failed,         // the last synchronisation failed (the outcome's error says why)
};

enum class Operation { None, Clone, Sync };

// How the last operation on the project ended.
enum class Outcome {
    None,
    Cloned,
    CloneFailed,
    Synchronised,
    SyncFailed,
    Conflict,
    Canceled,
    LaunchFailed,
};

// What a launch failure was about.
enum class Launch { Terminal, Codex, Claude, Folder };

// The programs a row offers, looked up on the search path in a worker; empty: not found.
struct ToolPaths {
    std::string git;
    std::string codex;
    std::string claude;
};

// One project of the list. Changed on the UI thread only.
struct ProjectRecord {
    std::string key;  // project id and folder: a changed root folder makes a new record
    tidewillowapi::Project project;
    std::string folder;  // empty when Unusable
    ProjectState state = ProjectState::NotCloned;

    Operation running = Operation::None;
    // While running: whether "Abbrechen" can end it now (not while a question is open or a merge
    // runs), and the current transfer's progress, when git reported any.
    bool cancelable = false;
    std::optional<gitclone::Progress> progress;
    std::optional<base::Context> context;
    // A synchronisation waiting for the user's answer in a dialog.
    bool waitingForUser = false;
    bool hasChanges = false;

    Outcome outcome = Outcome::None;
    base::Error error;   // CloneFailed, SyncFailed, LaunchFailed
    Launch launch = Launch::Terminal;  // LaunchFailed
};

std::string recordKey(const tidewillowapi::Project& project, const std::string& folder);

}  // namespace model
