/*
 * Loads the account and project list, works out which folder belongs to each project, and merges
 * the result into the existing records. loadList() blocks on network and disk, so it runs in a
 * worker and touches no record; it fills projects, folders and kinds, which share one index.
 * mergeRows() walks that index and changes shared records in place, so it must run on the thread
 * that uses them. accountReader() supplies the function with which a login fetches its credentials
 * again.
 */
#include "model/projectloader.h"

#include <algorithm>
#include <map>

#include <QDir>
#include <QFileInfo>

#include "applog/applog.h"
#include "model/foldername.h"

namespace model {

LoadedList loadList(const tidewillowapi::Client& client, const QString& root) {
    LoadedList loaded;
    // Travels with the result so that apply() can compare it with the session's token.
    loaded.token = client.Token;
    {
        // One deadline for both requests.
        const auto ctx = base::Context::withTimeout(base::appContext(), std::chrono::seconds(15));
        auto account = client.GetAccount(ctx);
        if (account.ok()) {
            loaded.credentials = {account->GitlabUsername, account->GitlabPassword};
        } else {
            loaded.accountError = account.error();
            applog::error("account: " + applog::describe(account.error()));
        }
        // Asked for even when the account failed, since the list is useful without credentials. If
        // the account took 12 of the 15 seconds, 3 are left here.
        auto projects = client.ListProjects(ctx);
        if (projects.ok()) {
            loaded.projects = std::move(projects).value();
        } else {
            loaded.listError = projects.error();
            applog::error("project list: " + applog::describe(projects.error()));
        }
        ctx.cancel();
    }
    // Counted before the cut, because apply() derives the number of projects not shown from it.
    loaded.total = static_cast<int>(loaded.projects.size());
    if (loaded.total > kMaxProjectRows) loaded.projects.resize(kMaxProjectRows);

    // Folder names and folder queries here, not on the UI thread.
    std::vector<std::string> slugs;
    slugs.reserve(loaded.projects.size());
    for (const auto& p : loaded.projects) slugs.push_back(p.Slug);
    const std::vector<bool> usable = usableFolderNames(slugs);
    for (size_t i = 0; i < loaded.projects.size(); ++i) {
        if (!usable[i]) {
            // The placeholders keep folders and kinds aligned with projects; mergeRows() takes the
            // empty folder as the sign of an unusable name.
            loaded.folders.emplace_back();
            loaded.kinds.push_back(gitclone::FolderKind::Missing);
            continue;
        }
        // The path also goes into the record's key, so one folder must be spelt the same on each
        // load: a root of "/home/me/work/" and the slug "demo" give "/home/me/work/demo", without
        // the doubled slash.
        const QString folder = QDir::toNativeSeparators(QDir::cleanPath(
            root + QLatin1Char('/') + QString::fromStdString(loaded.projects[i].Slug)));
        loaded.folders.push_back(folder.toStdString());
        // Whose folder it is, from its files: no git runs in a folder before this.
        loaded.kinds.push_back(
            QFileInfo(folder).isDir()
                ? gitclone::ClassifyFolder(folder.toStdString(), loaded.projects[i].GitURL)
                : gitclone::FolderKind::Missing);
    }
    loaded.tools = lookupTools();
    return loaded;
}

GitLogin::ReadAccount accountReader(std::string apiBaseURL, std::string token) {
    // Both strings are captured by value, so the function does not depend on the session that
    // supplied them.
    return [apiBaseURL = std::move(apiBaseURL), token = std::move(token)](
               const base::Context& ctx) -> base::Result<gitclone::Credentials> {
        // Derived from the caller's context, so cancelling that ends the request before the 15
        // seconds are up.
        const auto bounded = base::Context::withTimeout(ctx, std::chrono::seconds(15));
        auto account = tidewillowapi::NewClient(apiBaseURL, token).GetAccount(bounded);
        if (!account.ok()) {
            applog::error("account, read again: " + applog::describe(account.error()));
            return account.error();
        }
        return gitclone::Credentials{account->GitlabUsername, account->GitlabPassword};
    };
}

std::vector<RecordPtr> mergeRows(const LoadedList& loaded, const std::vector<RecordPtr>& current,
                                 const JobRegistry& jobs, std::set<RecordSerial>& touched) {
    std::map<std::string, RecordPtr> previous;
    for (const auto& r : current) previous.emplace(r->key, r);

    std::vector<RecordPtr> rows;
    rows.reserve(loaded.projects.size());
    for (size_t i = 0; i < loaded.projects.size(); ++i) {
        const auto& project = loaded.projects[i];
        const std::string& folder = loaded.folders[i];
        std::string key = recordKey(project, folder);
        RecordPtr record;
        // A record with a job may be missing from the current rows: a project that left the list
        // and returns while its job runs gets the same record back.
        if (RecordPtr running = jobs.find(key)) {
            record = std::move(running);
        } else if (auto old = previous.find(key); old != previous.end()) {
            record = old->second;
        }
        // If indexes 2 and 5 hold the same project, the second finds its record already placed and
        // gets a new one, whose key is the shared key, a line break and 5.
        if (record && std::find(rows.begin(), rows.end(), record) != rows.end()) {
            record.reset();  // the same project twice: the second gets a record of its own
            // Two appends: GCC 12 warns falsely (-Wrestrict) of a literal + a temporary.
            key += '\n';
            key += std::to_string(i);
        }
        if (!record) {
            record = std::make_shared<ProjectRecord>();
            record->key = key;
            record->folder = folder;
        }
        const ProjectState before = record->state;
        // Compared before the next line overwrites the old project data.
        if (record->project != project) touched.insert(record->serial);
        record->project = project;
        if (folder.empty()) {
            record->state = ProjectState::Unusable;
        } else if (!record->job) {
            // Skipped while a job runs, because the folder is then in flux and jobEnded() sets the
            // state.
            if (loaded.kinds[i] == gitclone::FolderKind::Missing) {
                record->state = ProjectState::NotCloned;
            } else if (loaded.kinds[i] == gitclone::FolderKind::Foreign) {
                record->state = ProjectState::Foreign;
            } else if (record->state == ProjectState::NotCloned ||
                       record->state == ProjectState::Unusable ||
                       record->state == ProjectState::Foreign) {
                // Only states that mean no copy of its own rise to Cloned. Others, such as
                // Conflict, stay, since the folder's kind says nothing about them.
                record->state = ProjectState::Cloned;
            }
        }
        if (record->state != before) touched.insert(record->serial);
        rows.push_back(std::move(record));
    }
    return rows;
}

}  // namespace model
