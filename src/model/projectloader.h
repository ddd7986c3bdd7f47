#pragma once

#include <set>
#include <string>
#include <vector>

#include <QString>

#include "base/error.h"
#include "gitclone/gitclone.h"
#include "gitclone/refs.h"
#include "model/gitlogin.h"
#include "model/jobregistry.h"
#include "model/project.h"
#include "model/toolpaths.h"
#include "tidewillowapi/client.h"

// The loader of the project list: account and list over HTTP, each project's folder, and the
// merge of what came into the rows in place.
namespace model {

// At most this many projects become rows; the rest are counted.
inline constexpr int kMaxProjectRows = 1000;

// What a load's worker found out, handed to the UI thread in one piece.
struct LoadedList {
    std::string token;
    std::vector<tidewillowapi::Project> projects;
    int total = 0;
    std::vector<std::string> folders;  // per shown project; empty when the slug is unusable
    std::vector<gitclone::FolderKind> kinds;
    base::Error listError;
    base::Error accountError;
    gitclone::Credentials credentials;
    ToolPaths tools;
};

// Account and project list (one deadline of 15 s for both), each shown project's folder under
// root and whose it is, and the tools on the search path. Blocks: runs in a worker.
LoadedList loadList(const tidewillowapi::Client& client, const QString& root);

// Reads the account's git login again, in the worker whose git run was refused.
GitLogin::ReadAccount accountReader(std::string apiBaseURL, std::string token);

// The rows for what was loaded: a project that keeps its id and folder keeps its record (the
// running one first, shown or not), others get new records. touched: the records whose project
// or state changed. On the UI thread.
std::vector<RecordPtr> mergeRows(const LoadedList& loaded, const std::vector<RecordPtr>& current,
                                 const JobRegistry& jobs, std::set<RecordSerial>& touched);

}  // namespace model
