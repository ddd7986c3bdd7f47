#include "model/projectlist.h"

#include <algorithm>
#include <filesystem>

#include <QDir>
#include <QFileInfo>

#include "applog/applog.h"
#include "base/process.h"
#include "base/worker.h"
#include "config/config.h"
#include "gitclone/markers.h"
#include "gitclone/refs.h"
#include "gitclone/status.h"
#include "model/foldername.h"
#include "model/installqueue.h"
#include "model/joblog.h"
#include "tidewillowapi/client.h"

namespace model {

namespace {

ToolPaths lookupTools() {
    ToolPaths t;
    t.git = base::lookPath("git").value_or("");
    t.codex = base::lookPath("codex").value_or("");
    t.claude = base::lookPath("claude").value_or("");
    return t;
}

bool isCanceled(const base::Error& err) {
    if (!err) return false;
    if (err.is(base::ErrCanceled)) return true;
    const auto* g = err.as<gitclone::GitError>();
    return g && g->failure == gitclone::Failure::Canceled;
}

// The changed paths a synchronisation leaves out of its commit (all of them without one).
std::vector<std::string> heldBack(const gitclone::WorkingStatus& status,
                                  const std::optional<gitclone::CommitRequest>& commit) {
    std::vector<std::string> paths;
    for (const auto& e : status.entries) {
        const bool committed =
            commit &&
            std::any_of(commit->paths.begin(), commit->paths.end(), [&](const std::string& p) {
                return e.path == p || e.path.starts_with(p + "/");
            });
        if (!committed) paths.push_back(e.path);
    }
    return paths;
}

}  // namespace

std::string recordKey(const tidewillowapi::Project& project, const std::string& folder) {
    return std::to_string(project.ID) + '\n' + folder;
}

// What a load's worker found out, handed to the UI thread in one piece.
struct ProjectList::Loaded {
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

ProjectList::ProjectList(Session* session, QSettings* prefs, QObject* parent)
    : QAbstractListModel(parent), session_(session), prefs_(prefs) {
    connect(session_, &Session::stateChanged, this, &ProjectList::onSessionChanged);
    // A tool installed from the system check is offered at once.
    connect(InstallQueue::instance(), &InstallQueue::finished, this, [this] { refreshTools(); });
    onSessionChanged();
}

ProjectList::~ProjectList() {
    // Work under way ends with the list it reports to.
    for (auto& [key, record] : running_) {
        if (record->context) record->context->cancel();
        record->afterRefresh = nullptr;  // the step waiting for a state refresh never starts
    }
}

int ProjectList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ProjectList::data(const QModelIndex& index, int role) const {
    const ProjectRecord* r = at(index.row());
    if (!r) return {};
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(r->project.Name);
        case KeyRole:
            return QString::fromStdString(r->key);
        case StateRole:
            return static_cast<int>(r->state);
        case ProgressRole:
            return r->progress ? QVariant(r->progress->percent) : QVariant();
        default:
            return {};
    }
}

const ProjectRecord* ProjectList::at(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return rows_[static_cast<size_t>(row)].get();
}

const ProjectRecord* ProjectList::find(const std::string& key) const {
    return recordFor(key).get();
}

int ProjectList::rowOf(const std::string& key) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i]->key == key) return static_cast<int>(i);
    }
    return -1;
}

ProjectList::RecordPtr ProjectList::recordFor(const std::string& key) const {
    if (auto it = running_.find(key); it != running_.end()) return it->second;
    const int row = rowOf(key);
    return row < 0 ? nullptr : rows_[static_cast<size_t>(row)];
}

void ProjectList::changed(const RecordPtr& record) {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i] == record) {
            const QModelIndex idx = index(static_cast<int>(i));
            emit dataChanged(idx, idx);
            return;
        }
    }
}

void ProjectList::onSessionChanged() {
    switch (session_->state()) {
        case Session::State::SignedIn:
            reload();
            break;
        case Session::State::Unknown:
            // The list waits for the stored token to be read.
            status_.kind = ListStatus::Kind::Loading;
            emit statusChanged();
            break;
        default: {
            // Signed out (or signing out): work under way stops, the rows and the credentials go.
            const bool keepError = session_->ending() == Session::Ending::Expired &&
                                   status_.kind == ListStatus::Kind::LoadFailed;
            clearAll();
            if (!keepError) {
                status_ = {};
                emit statusChanged();
            }
            break;
        }
    }
}

void ProjectList::clearAll() {
    ++loadGeneration_;
    // Every network run of the session ends now (a git step that writes finishes first).
    sessionContext_.cancel();
    sessionContext_ = base::Context::withCancel(base::appContext());
    for (auto& [key, record] : running_) {
        if (record->context) record->context->cancel();
        record->afterRefresh = nullptr;  // the step waiting for a state refresh never starts
    }
    running_.clear();
    for (const auto& record : stateQueue_) record->refreshing = false;
    stateQueue_.clear();
    stateRunning_ = 0;
    ++stateGeneration_;
    credentials_ = {};
    if (rows_.empty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void ProjectList::reload() {
    if (!session_->signedIn()) {
        clearAll();
        status_ = {};
        emit statusChanged();
        return;
    }
    status_.kind = ListStatus::Kind::Loading;
    emit statusChanged();

    const int generation = ++loadGeneration_;
    const QString root = config::RootDir(*prefs_);
    auto client = tidewillowapi::NewClient(session_->apiBaseURL(), session_->token());
    base::startWorker([post = post_, generation, root, client = std::move(client)] {
        Loaded loaded;
        loaded.token = client.Token;
        {
            // One deadline for both requests.
            const auto ctx =
                base::Context::withTimeout(base::appContext(), std::chrono::seconds(15));
            auto account = client.GetAccount(ctx);
            if (account.ok()) {
                loaded.credentials = {account->GitlabUsername, account->GitlabPassword};
            } else {
                loaded.accountError = account.error();
                applog::error("account: " + applog::describe(account.error()));
            }
            auto projects = client.ListProjects(ctx);
            if (projects.ok()) {
                loaded.projects = std::move(projects).value();
            } else {
                loaded.listError = projects.error();
                applog::error("project list: " + applog::describe(projects.error()));
            }
            ctx.cancel();
        }
        loaded.total = static_cast<int>(loaded.projects.size());
        if (loaded.total > kMaxProjectRows) loaded.projects.resize(kMaxProjectRows);

        // Folder names and folder queries here, not on the UI thread.
        std::vector<std::string> slugs;
        slugs.reserve(loaded.projects.size());
        for (const auto& p : loaded.projects) slugs.push_back(p.Slug);
        const std::vector<bool> usable = usableFolderNames(slugs);
        for (size_t i = 0; i < loaded.projects.size(); ++i) {
            if (!usable[i]) {
                loaded.folders.emplace_back();
                loaded.kinds.push_back(gitclone::FolderKind::Missing);
                continue;
            }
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

        post([generation, loaded = std::move(loaded)](ProjectList* self) mutable {
            if (generation != self->loadGeneration_) return;  // a newer load or a sign-out
            self->apply(std::move(loaded));
        });
    });
}

void ProjectList::apply(Loaded loaded) {
    if (!session_->signedIn() || loaded.token != session_->token()) return;

    tools_ = loaded.tools;
    emit toolsChanged();

    if (loaded.listError) {
        status_ = {};
        status_.kind = ListStatus::Kind::LoadFailed;
        status_.error = loaded.listError;
        emit statusChanged();
        // The rows stay as they were. A refused token ends the session.
        if (isUnauthorized(loaded.listError)) session_->tokenRejected(loaded.token);
        return;
    }
    if (isUnauthorized(loaded.accountError)) {
        session_->tokenRejected(loaded.token);
        return;
    }

    credentials_ = loaded.credentials;
    std::map<std::string, RecordPtr> previous;
    for (const auto& r : rows_) previous.emplace(r->key, r);

    std::vector<RecordPtr> rows;
    rows.reserve(loaded.projects.size());
    for (size_t i = 0; i < loaded.projects.size(); ++i) {
        const auto& project = loaded.projects[i];
        const std::string& folder = loaded.folders[i];
        std::string key = recordKey(project, folder);
        RecordPtr record;
        if (auto it = running_.find(key); it != running_.end()) {
            record = it->second;
        } else if (auto old = previous.find(key); old != previous.end()) {
            record = old->second;
        }
        if (record && std::find(rows.begin(), rows.end(), record) != rows.end()) {
            record.reset();  // the same project twice: the second gets a record of its own
            key += "\n" + std::to_string(i);
        }
        if (!record) {
            record = std::make_shared<ProjectRecord>();
            record->key = key;
            record->folder = folder;
        }
        record->project = project;
        if (folder.empty()) {
            record->state = ProjectState::Unusable;
        } else if (record->running == Operation::None) {
            if (loaded.kinds[i] == gitclone::FolderKind::Missing) {
                record->state = ProjectState::NotCloned;
            } else if (loaded.kinds[i] == gitclone::FolderKind::Foreign) {
                record->state = ProjectState::Foreign;
            } else if (record->state == ProjectState::NotCloned ||
                       record->state == ProjectState::Unusable ||
                       record->state == ProjectState::Foreign) {
                record->state = ProjectState::Cloned;
            }
        }
        rows.push_back(std::move(record));
    }
    status_ = {};
    status_.kind = rows.empty() ? ListStatus::Kind::Empty : ListStatus::Kind::Loaded;
    status_.count = loaded.total;
    status_.notShown = loaded.total - static_cast<int>(rows.size());
    status_.accountError = loaded.accountError;
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit statusChanged();
    for (const auto& record : rows_) {
        if (record->state == ProjectState::NotCloned || record->state == ProjectState::Unusable ||
            record->state == ProjectState::Foreign) {
            record->gitState.reset();
            record->staleLock = false;
        } else if (record->running == Operation::None) {
            queueStateRefresh(record);
        }
    }
}

bool ProjectList::heldByOther(const RecordPtr& record) const {
    const auto it = folderHolders_.find(record->folder);
    return it != folderHolders_.end() && it->second.first != record.get();
}

bool ProjectList::takeFolder(const RecordPtr& record) {
    if (heldByOther(record)) return false;
    auto& holder = folderHolders_[record->folder];
    holder.first = record.get();
    ++holder.second;
    return true;
}

void ProjectList::releaseFolder(const RecordPtr& record) {
    const auto it = folderHolders_.find(record->folder);
    if (it == folderHolders_.end() || it->second.first != record.get()) return;
    if (--it->second.second > 0) return;
    folderHolders_.erase(it);
    // A row of the same folder that waited (a record made by a reload or a new sign-in) reads
    // its state now.
    for (const auto& other : rows_) {
        if (other != record && other->folder == record->folder) {
            queueStateRefresh(other);
            changed(other);
        }
    }
}

void ProjectList::queueStateRefresh(const RecordPtr& record) {
    if (record->refreshing || record->folder.empty() || record->state == ProjectState::NotCloned ||
        record->state == ProjectState::Unusable || record->state == ProjectState::Cloning ||
        record->state == ProjectState::Foreign || heldByOther(record))
        return;
    record->refreshing = true;
    stateQueue_.push_back(record);
    startStateRefreshes();
}

void ProjectList::startStateRefreshes() {
    while (stateRunning_ < kStateRefreshes && !stateQueue_.empty()) {
        RecordPtr record = stateQueue_.front();
        stateQueue_.pop_front();
        if (!takeFolder(record)) {
            record->refreshing = false;
            continue;
        }
        ++stateRunning_;
        const bool fetch = record->refreshFetch && !record->project.GitURL.empty();
        record->refreshFetch = true;
        base::startWorker([post = post_, record, generation = stateGeneration_,
                           folder = record->folder, url = record->project.GitURL,
                           credentials = credentials_, limit = stepLimit_,
                           session = sessionContext_, fetch] {
            // Only refs/remotes/origin/* move: nothing is merged here. Not after the app's own
            // synchronisation, which has just fetched.
            bool online = true;
            if (fetch) {
                const auto ctx = base::Context::withTimeout(session, kStateFetchLimit);
                online = !gitclone::Fetch(ctx, folder, url, credentials);
            }
            const auto step = base::Context::withTimeout(session, limit);
            auto state = gitclone::ReadState(step, folder);
            std::optional<gitclone::State> read;
            if (state.ok()) {
                read = state.value();
                if (!online) read->onlineKnown = false;
            }
            // No git of ours runs here now: a lock left is someone else's.
            std::error_code ec;
            const bool locked = std::filesystem::exists(
                std::filesystem::path(std::u8string(folder.begin(), folder.end())) / ".git" /
                    "index.lock",
                ec);
            post([record, generation, read, locked](ProjectList* self) {
                record->refreshing = false;
                if (read) record->gitState = read;
                record->staleLock = locked;
                if (generation == self->stateGeneration_) --self->stateRunning_;
                if (record->afterRefresh && !record->readingConflicts) {
                    auto next = std::move(record->afterRefresh);
                    record->afterRefresh = nullptr;
                    next();
                }
                self->releaseFolder(record);
                self->changed(record);
                if (generation == self->stateGeneration_) self->startStateRefreshes();
            });
        });
    }
}

void ProjectList::afterRefresh(const RecordPtr& record, std::function<void()> step) {
    if (auto it = std::find(stateQueue_.begin(), stateQueue_.end(), record);
        record->refreshing && it != stateQueue_.end()) {
        stateQueue_.erase(it);  // not started yet: the operation's own end refreshes it
        record->refreshing = false;
    }
    // Kept, not dropped: the step starts when the last read of the folder ends.
    if (!record->refreshing && !record->readingConflicts) return step();
    record->afterRefresh = std::move(step);
}

void ProjectList::refreshTools() {
    const int generation = ++toolsGeneration_;
    base::startWorker([post = post_, generation] {
        ToolPaths tools = lookupTools();
        post([generation, tools = std::move(tools)](ProjectList* self) {
            if (generation != self->toolsGeneration_) return;
            self->tools_ = tools;
            emit self->toolsChanged();
        });
    });
}

bool ProjectList::startOperation(const RecordPtr& record, Operation op) {
    if (record->state == ProjectState::Foreign || !takeFolder(record)) return false;
    record->running = op;
    record->question = Question::None;
    record->questionPaths.clear();
    // The assistant's steps touch the index and are never cut off half-way.
    record->cancelable = op != Operation::Resolve;
    record->waitingForUser = false;
    record->progress.reset();
    record->context = base::Context::withCancel(sessionContext_);
    if (op == Operation::Clone) {
        record->state = ProjectState::Cloning;
    } else if (op == Operation::Sync) {
        record->state = ProjectState::Synchronising;
    }
    running_[record->key] = record;
    applog::info("job " + std::string(operationName(op)) + " " + record->project.Slug + ": start");
    changed(record);
    return true;
}

void ProjectList::finish(const RecordPtr& record, Outcome outcome, base::Error error) {
    const Operation op = record->running;
    record->running = Operation::None;
    record->cancelable = false;
    record->waitingForUser = false;
    record->progress.reset();
    if (record->context) record->context->cancel();
    record->context.reset();
    record->outcome = outcome;
    logOutcome(op, record->project.Slug, outcome, error);
    record->error = std::move(error);
    if (op == Operation::Clone) {
        record->state = outcome == Outcome::Cloned ? ProjectState::Cloned : ProjectState::NotCloned;
    } else if (op == Operation::Resolve) {
        // A failed step with no file left in conflict (a push after the merge commit) is a
        // failed synchronisation; a merge still open shows again through the git state.
        const bool filesLeft = !record->conflicts || !record->conflicts->empty();
        if (outcome == Outcome::MergeAborted || outcome == Outcome::Synchronised) {
            record->state = ProjectState::Cloned;
        } else if (outcome == Outcome::ResolveFailed && !filesLeft) {
            record->state = ProjectState::Failed;
        } else {
            record->state = ProjectState::Conflict;
        }
    } else if (outcome == Outcome::Conflict) {
        record->state = ProjectState::Conflict;
    } else if (outcome == Outcome::SyncFailed) {
        record->state = ProjectState::Failed;
    } else {
        record->state = ProjectState::Cloned;
    }
    // A record left behind by a sign-out is neither running nor looked at again; a record of
    // the same key may be running by now.
    if (auto it = running_.find(record->key); it != running_.end() && it->second == record) {
        running_.erase(it);
    }
    // The app's own synchronisation has just fetched: the state line needs no second fetch.
    if (outcome == Outcome::Synchronised) record->refreshFetch = false;
    releaseFolder(record);
    changed(record);
    if (std::find(rows_.begin(), rows_.end(), record) != rows_.end()) queueStateRefresh(record);
    if (running_.empty()) emit allJobsEnded();
}

std::function<void(const gitclone::Progress&)> ProjectList::progressReporter(
    const RecordPtr& record) {
    // The git layer reports changes of phase or percent only.
    return [post = post_, record](const gitclone::Progress& p) {
        post([record, p](ProjectList* self) {
            if (record->running == Operation::None) return;
            record->progress = p;
            self->changed(record);
        });
    };
}

void ProjectList::clone(const std::string& key) {
    RecordPtr record = recordFor(key);
    if (!record || record->running != Operation::None || record->state != ProjectState::NotCloned)
        return;
    if (!startOperation(record, Operation::Clone)) return;
    base::startWorker([post = post_, record, ctx = *record->context, url = record->project.GitURL,
                       folder = record->folder, credentials = credentials_,
                       progress = progressReporter(record)] {
        const auto transfer = base::Context::withTimeout(ctx, gitclone::kTransferLimit);
        base::Error err = gitclone::Clone(transfer, url, folder, credentials, progress);
        post([record, err](ProjectList* self) {
            if (!err) return self->finish(record, Outcome::Cloned);
            self->finish(record, isCanceled(err) ? Outcome::Canceled : Outcome::CloneFailed, err);
        });
    });
}

void ProjectList::synchronise(const std::string& key) {
    RecordPtr record = recordFor(key);
    if (!record || record->running != Operation::None || record->folder.empty() ||
        record->state == ProjectState::NotCloned)
        return;
    if (!startOperation(record, Operation::Sync)) return;
    afterRefresh(record, [this, record] { syncCheck(record); });
}

void ProjectList::syncCheck(const RecordPtr& record) {
    base::startWorker([post = post_, record, ctx = *record->context, folder = record->folder,
                       limit = stepLimit_, approved = record->uploadApproved] {
        const auto step = base::Context::withTimeout(ctx, limit);
        auto fail = [&](base::Error err) {
            post([record, err](ProjectList* self) {
                self->finish(record, isCanceled(err) ? Outcome::Canceled : Outcome::SyncFailed,
                             err);
            });
        };
        // One status read answers conflict, changes and what is not online yet.
        auto status = gitclone::ReadStatus(step, folder);
        if (!status.ok()) return fail(status.error());
        // A merge whose files are all resolved is concluded by the commit that follows.
        if (status->hasUnmerged()) {
            return post([record](ProjectList* self) { self->finish(record, Outcome::Conflict); });
        }
        // Commits made elsewhere (an assistant, a terminal) are looked at before anything goes
        // online; with nothing waiting to go up there is nothing to look at.
        if (!status->hasUpstream || status->ahead > 0) {
            auto held = gitclone::CheckOutgoing(step, folder);
            if (!held.ok()) return fail(held.error());
            auto left = gitclone::WithoutApproved(std::move(held).value(), approved);
            if (!left.empty()) {
                return post(
                    [record, err = gitclone::uploadHeldError(std::move(left))](ProjectList* self) {
                        self->finish(record, Outcome::UploadHeld, err);
                    });
            }
        }
        // git needs an identity for a commit, and for a merge when HEAD has commits of its own;
        // a fast-forward needs none.
        bool hasIdentity = true;
        if (!status->entries.empty() || status->ahead > 0 || !status->hasUpstream) {
            auto identity = gitclone::HasIdentity(step, folder);
            if (!identity.ok()) return fail(identity.error());
            hasIdentity = identity.value();
        }
        post([record, status = std::move(status).value(), hasIdentity](ProjectList* self) {
            if (record->running != Operation::Sync) return;
            record->hasChanges = !status.entries.empty();
            record->workingStatus = status;
            if (hasIdentity) return self->continueAfterIdentity(record);
            record->waitingForUser = true;
            record->cancelable = false;
            self->changed(record);
            const auto& account = self->session_->account();
            emit self->identityNeeded(
                QString::fromStdString(record->key),
                account ? QString::fromStdString(account->Handle) : QString());
        });
    });
}

void ProjectList::continueAfterIdentity(const RecordPtr& record) {
    if (!record->hasChanges) return syncTransfer(record, std::nullopt);
    // The time the dialog stays open is not bounded.
    record->waitingForUser = true;
    record->cancelable = false;
    changed(record);
    emit commitMessageNeeded(QString::fromStdString(record->key));
}

void ProjectList::provideIdentity(const std::string& key, const std::string& name,
                                  const std::string& email, bool confirmed) {
    RecordPtr record = recordFor(key);
    if (!record || record->running != Operation::Sync || !record->waitingForUser) return;
    if (!confirmed) return finish(record, Outcome::Canceled);
    record->waitingForUser = false;
    changed(record);
    base::startWorker(
        [post = post_, record, ctx = *record->context, name, email, limit = stepLimit_] {
            const auto step = base::Context::withTimeout(ctx, limit);
            base::Error err = gitclone::SetGlobalIdentity(step, name, email);
            post([record, err](ProjectList* self) {
                if (record->running != Operation::Sync) return;
                if (err) return self->finish(record, Outcome::SyncFailed, err);
                self->continueAfterIdentity(record);
            });
        });
}

void ProjectList::provideCommit(const std::string& key, gitclone::CommitRequest request,
                                bool confirmed) {
    RecordPtr record = recordFor(key);
    if (!record || record->running != Operation::Sync || !record->waitingForUser) return;
    if (!confirmed) return finish(record, Outcome::Canceled);
    // Everything held back: the synchronisation goes on with what is committed already.
    const bool nothing = request.paths.empty() && request.ignore.empty() && request.untrack.empty();
    syncTransfer(record, nothing ? std::nullopt : std::optional(std::move(request)));
}

void ProjectList::syncTransfer(const RecordPtr& record,
                               std::optional<gitclone::CommitRequest> message) {
    applog::info("job sync " + record->project.Slug + ": transfer" +
                 (message ? " after a commit" : ""));
    record->waitingForUser = false;
    record->cancelable = true;
    changed(record);
    base::startWorker([post = post_, record, ctx = *record->context, folder = record->folder,
                       url = record->project.GitURL, credentials = credentials_,
                       message = std::move(message), limit = stepLimit_,
                       progress = progressReporter(record),
                       status = record->workingStatus.value_or(gitclone::WorkingStatus{})] {
        auto done = [&](Outcome outcome, base::Error err = {}) {
            if (err && isCanceled(err)) outcome = Outcome::Canceled;
            post([record, outcome, err](ProjectList* self) { self->finish(record, outcome, err); });
        };
        auto setCancelable = [&](bool cancelable) {
            post([record, cancelable](ProjectList* self) {
                if (record->running != Operation::Sync) return;
                record->cancelable = cancelable;
                record->progress.reset();
                self->changed(record);
            });
        };
        if (message) {
            const auto step = base::Context::withTimeout(ctx, limit);
            if (base::Error err = gitclone::CommitPaths(step, folder, *message)) {
                return done(Outcome::SyncFailed, err);
            }
        }
        const auto trackedBefore =
            gitclone::RefCommit(folder, "refs/remotes/origin/" + status.branch);
        {
            const auto transfer = base::Context::withTimeout(ctx, gitclone::kTransferLimit);
            if (base::Error err = gitclone::Fetch(transfer, folder, url, credentials, progress)) {
                return done(Outcome::SyncFailed, err);
            }
        }
        if (ctx.err()) return done(Outcome::Canceled, ctx.err());
        // Nothing new online that HEAD lacks: no merge to run.
        const bool nothingNew = status.hasUpstream && status.behind == 0 && trackedBefore &&
                                gitclone::FetchedCommit(folder) == trackedBefore;
        // A merge is never cut off half-way: it gets a deadline of its own, not the cancel.
        setCancelable(false);
        const auto mergeContext = base::Context::withTimeout(base::appContext(), limit);
        if (base::Error merged =
                nothingNew ? base::Error{} : gitclone::Merge(mergeContext, folder)) {
            auto conflicts = gitclone::HasConflicts(mergeContext, folder);
            if (conflicts.ok() && conflicts.value()) return done(Outcome::Conflict);
            // git refuses to merge over local changes it would overwrite: those held back here.
            auto both = gitclone::ChangedOnline(mergeContext, folder, heldBack(status, message));
            if (both.ok() && !both->empty()) {
                return done(Outcome::HeldBackChangedOnline,
                            gitclone::heldBackChangedError(std::move(both).value()));
            }
            return done(Outcome::SyncFailed, merged);
        }
        setCancelable(true);
        const auto transfer = base::Context::withTimeout(ctx, gitclone::kTransferLimit);
        if (base::Error err = gitclone::Push(transfer, folder, url, credentials, progress)) {
            return done(Outcome::SyncFailed, err);
        }
        done(Outcome::Synchronised);
    });
}

void ProjectList::cancel(const std::string& key) {
    RecordPtr record = recordFor(key);
    if (!record || record->running == Operation::None || !record->cancelable) return;
    if (record->afterRefresh) {
        // Still waiting for the state refresh to end: nothing of the operation has run yet.
        record->afterRefresh = nullptr;
        return finish(record, Outcome::Canceled);
    }
    if (record->context) record->context->cancel();
}

void ProjectList::readConflicts(const std::string& key) {
    RecordPtr record = recordFor(key);
    if (!record || record->running != Operation::None || record->folder.empty() ||
        record->readingConflicts)
        return;
    record->readingConflicts = true;
    base::startWorker([post = post_, record, folder = record->folder, limit = stepLimit_,
                       session = sessionContext_] {
        const auto step = base::Context::withTimeout(session, limit);
        auto files = gitclone::ConflictedFiles(step, folder);
        std::optional<std::vector<gitclone::ConflictedFile>> read;
        if (files.ok()) read = std::move(files).value();
        post([record, read = std::move(read)](ProjectList* self) {
            record->readingConflicts = false;
            if (record->running != Operation::None) {
                // A step asked meanwhile waited for this read; it reads the files itself.
                if (record->afterRefresh && !record->refreshing) {
                    auto next = std::move(record->afterRefresh);
                    record->afterRefresh = nullptr;
                    next();
                }
                return;
            }
            if (!read) return;
            record->conflicts = read;
            self->changed(record);
        });
    });
}

void ProjectList::resolveStep(const std::string& key, ResolveFn step) {
    RecordPtr record = recordFor(key);
    if (!record || record->running != Operation::None || record->folder.empty() ||
        record->state == ProjectState::NotCloned || record->state == ProjectState::Unusable)
        return;
    if (!startOperation(record, Operation::Resolve)) return;
    afterRefresh(record, [this, record, step = std::move(step)] {
        // The session's context: a sign-out ends the upload; the steps that write finish.
        base::startWorker([post = post_, record, step, folder = record->folder, limit = stepLimit_,
                           session = *record->context] {
            StepResult result = step(base::Context::withTimeout(session, limit), folder);
            const auto read = base::Context::withTimeout(session, limit);
            auto files = gitclone::ConflictedFiles(read, folder);
            std::optional<std::vector<gitclone::ConflictedFile>> left;
            if (files.ok()) left = std::move(files).value();
            post([record, result = std::move(result), left = std::move(left)](ProjectList* self) {
                if (left) record->conflicts = left;
                record->question = result.question;
                record->questionPaths = result.paths;
                self->finish(record, result.outcome, result.error);
            });
        });
    });
}

void ProjectList::resolveFile(const std::string& key, const std::string& path, Resolution choice,
                              bool confirmed) {
    resolveStep(key,
                [path, choice, confirmed](const base::Context& ctx,
                                          const std::string& folder) -> StepResult {
                    base::Error err;
                    if (!confirmed && choice != Resolution::MarkResolved) {
                        // A hand-merged file is never overwritten unasked.
                        auto edited = gitclone::EditedSinceConflict(ctx, folder, path);
                        if (!edited.ok()) return {Outcome::ResolveFailed, edited.error()};
                        if (*edited) {
                            return {Outcome::Conflict, {}, Question::OverwriteEdited, {path}};
                        }
                    }
                    switch (choice) {
                        case Resolution::KeepMine:
                            err = gitclone::KeepMine(ctx, folder, path);
                            break;
                        case Resolution::TakeTheirs:
                            err = gitclone::TakeTheirs(ctx, folder, path);
                            break;
                        case Resolution::MarkResolved:
                            if (!confirmed && gitclone::HoldsConflictMarkers(folder + "/" + path)) {
                                return {Outcome::Conflict, {}, Question::MarkersOnMark, {path}};
                            }
                            err = gitclone::MarkResolved(ctx, folder, path);
                            break;
                    }
                    return {err ? Outcome::ResolveFailed : Outcome::Conflict, err};
                });
}

void ProjectList::abortMerge(const std::string& key, bool confirmed) {
    resolveStep(key,
                [confirmed](const base::Context& ctx, const std::string& folder) -> StepResult {
                    if (!confirmed) {
                        // What the abort would set back, read now: files staged while resolving
                        // included.
                        auto status = gitclone::ReadStatus(ctx, folder);
                        if (!status.ok()) return {Outcome::ResolveFailed, status.error()};
                        return {Outcome::Conflict,
                                {},
                                Question::AbortMerge,
                                gitclone::PathsAnAbortResets(*status)};
                    }
                    base::Error err = gitclone::AbortMerge(ctx, folder);
                    return {err ? Outcome::ResolveFailed : Outcome::MergeAborted, err};
                });
}

void ProjectList::finishMerge(const std::string& key, bool confirmed) {
    const RecordPtr record = recordFor(key);
    if (!record) return;
    resolveStep(
        key,
        [url = record->project.GitURL, credentials = credentials_, session = sessionContext_,
         confirmed, approved = record->uploadApproved](const base::Context& ctx,
                                                       const std::string& folder) -> StepResult {
            auto status = gitclone::ReadStatus(ctx, folder);
            if (!status.ok()) return {Outcome::ResolveFailed, status.error()};
            // Nothing is committed half-resolved.
            if (status->hasUnmerged()) return {Outcome::Conflict};
            if (!confirmed) {
                // Every file the merge brings, checked again: markers are never uploaded unasked.
                std::vector<std::string> marked;
                for (const auto& e : status->entries) {
                    if (e.staged && e.kind != gitclone::StatusEntry::Kind::Deleted &&
                        gitclone::HoldsConflictMarkers(folder + "/" + e.path)) {
                        marked.push_back(e.path);
                    }
                }
                if (!marked.empty()) {
                    return {Outcome::Conflict, {}, Question::MarkersOnUpload, marked};
                }
            }
            // The merge uploads the commits made here: they are looked at first.
            auto held = gitclone::CheckOutgoing(ctx, folder);
            if (!held.ok()) return {Outcome::ResolveFailed, held.error()};
            if (auto notApproved = gitclone::WithoutApproved(std::move(held).value(), approved);
                !notApproved.empty()) {
                return {Outcome::UploadHeld, gitclone::uploadHeldError(std::move(notApproved))};
            }
            if (gitclone::MergeHeadExists(folder)) {
                if (base::Error err = gitclone::CommitMerge(ctx, folder)) {
                    return {Outcome::ResolveFailed, err};
                }
            }
            // Not the step's deadline: the upload gets the transfer's own, and ends
            // with the session.
            const auto transfer = base::Context::withTimeout(session, gitclone::kTransferLimit);
            if (base::Error err = gitclone::Push(transfer, folder, url, credentials)) {
                return {Outcome::ResolveFailed, err};
            }
            return {Outcome::Synchronised};
        });
}

std::pair<Question, std::vector<std::string>> ProjectList::takeQuestion(const std::string& key) {
    RecordPtr record = recordFor(key);
    if (!record) return {Question::None, {}};
    std::pair<Question, std::vector<std::string>> q{record->question,
                                                    std::move(record->questionPaths)};
    record->question = Question::None;
    record->questionPaths.clear();
    return q;
}

void ProjectList::approveHeldUpload(const std::string& key) {
    RecordPtr record = recordFor(key);
    if (!record || record->running != Operation::None || record->outcome != Outcome::UploadHeld)
        return;
    if (const auto* held = record->error.as<gitclone::UploadHeld>()) {
        for (const auto& c : held->commits) record->uploadApproved.push_back(c.commit);
    }
    if (record->state == ProjectState::Conflict) return finishMerge(key, true);
    synchronise(key);
}

void ProjectList::removeStaleLock(const std::string& key) {
    RecordPtr record = recordFor(key);
    if (!record || record->running != Operation::None || !record->staleLock ||
        record->folder.empty() || heldByOther(record) || record->refreshing)
        return;
    std::error_code ec;
    std::filesystem::remove(
        std::filesystem::path(std::u8string(record->folder.begin(), record->folder.end())) /
            ".git" / "index.lock",
        ec);
    record->staleLock = false;
    changed(record);
    queueStateRefresh(record);
}

bool ProjectList::endAllJobs() {
    sessionContext_.cancel();
    sessionContext_ = base::Context::withCancel(base::appContext());
    std::vector<RecordPtr> jobs;
    for (const auto& [key, record] : running_) jobs.push_back(record);
    for (const auto& record : jobs) {
        if (record->waitingForUser || record->afterRefresh) {
            // Nothing of it runs: a question open or a refresh still ahead of it.
            record->afterRefresh = nullptr;
            finish(record, Outcome::Canceled);
        } else if (record->context) {
            record->context->cancel();
        }
    }
    return !running_.empty();
}

void ProjectList::requestConflictAssistant(const std::string& key) {
    if (recordFor(key)) emit conflictAssistantRequested(QString::fromStdString(key));
}

void ProjectList::reportLaunchFailure(const std::string& key, Launch what, base::Error err) {
    RecordPtr record = recordFor(key);
    if (!record) return;
    record->outcome = Outcome::LaunchFailed;
    record->launch = what;
    record->error = std::move(err);
    changed(record);
}

}  // namespace model
