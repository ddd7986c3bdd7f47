/*
 * Keeps one record per project in step with the session, the service's list and the folders on
 * disk, and starts the jobs that change those folders. reload() loads in a worker, and apply()
 * merges the result on the UI thread and queues a state read for rows at rest. An operation goes
 * through startJob(), which takes the folder first, and comes back through jobEnded(), which gives
 * it up and queues a fresh read. Jobs and reads share folders_, so two records never work in one
 * folder at once. Late worker results are recognised by generation counters and dropped.
 */
#include "model/projectlist.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "applog/applog.h"
#include "base/process.h"
#include "base/worker.h"
#include "config/config.h"
#include "gitclone/refs.h"
#include "model/clonejob.h"
#include "model/installqueue.h"
#include "model/joblog.h"
#include "model/syncjob.h"
#include "model/toolcheck.h"
#include "tidewillowapi/client.h"

namespace model {

namespace {

// A record without a working copy of its own: nothing to read there.
bool withoutWorkingCopy(const ProjectRecord& r) {
    // A clone under way counts as well: its folder may already exist but is still being filled, so
    // a state read would describe something half done.
    return r.folder.empty() || r.state == ProjectState::NotCloned ||
           r.state == ProjectState::Unusable || r.running() == Operation::Clone ||
           r.state == ProjectState::Foreign;
}

}  // namespace

// host() and the lambdas hand out this object while it is still being built. The refresher is
// declared after jobs_, folders_ and now_, so these exist before it does; keep that order in the
// header. The clock is wrapped in a lambda instead of being copied, so that a later setClock()
// reaches the refresher too.
ProjectList::ProjectList(Session* session, QSettings* prefs, QObject* parent)
    : QObject(parent),
      session_(session),
      prefs_(prefs),
      refresher_(
          host(), [this](const RecordPtr& r) { return takeFolder(r); },
          [this](const RecordPtr& r, const std::string& folder, RecordSerial owner) {
              readEnded(r, folder, owner);
          },
          [this] { return now_(); }) {
    connect(session_, &Session::stateChanged, this, &ProjectList::onSessionChanged);
    // A tool installed from the system check is offered at once.
    connect(InstallQueue::instance(), &InstallQueue::finished, this, [this] { refreshTools(); });
    // "Erneut prüfen" and the check after an installation: the rows show what it found.
    connect(ToolCheck::instance(), &ToolCheck::finished, this, [this] {
        ++toolsGeneration_;  // an older lookup still under way is out of date
        tools_ = toolPathsOf(ToolCheck::instance()->results());
        emit toolsChanged();
    });
    // The session may have settled before the list was built, and then no signal comes for that
    // state. It is therefore handled once by hand.
    onSessionChanged();
}

ProjectList::~ProjectList() {
    // Work under way ends with the list it reports to.
    for (const auto& job : jobs_.jobs()) job->abandon();
}

const ProjectRecord* ProjectList::at(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return rows_[static_cast<size_t>(row)].get();
}

// The pointer is borrowed: it lasts only while rows_, jobs_ or another holder keeps the record, so
// callers should look it up again after a reload.
const ProjectRecord* ProjectList::find(const std::string& key) const {
    return recordFor(key).get();
}

int ProjectList::rowOf(const std::string& key) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i]->key == key) return static_cast<int>(i);
    }
    return -1;
}

bool ProjectList::refreshing(const std::string& key) const {
    const RecordPtr record = recordFor(key);
    return record && refresher_.refreshing(*record);
}

std::optional<gitclone::WorkingStatus> ProjectList::workingStatus(const std::string& key) const {
    const RecordPtr record = recordFor(key);
    // A record without a job gives a null pointer to the cast, which yields null again, just as a
    // job of another kind does.
    const auto* sync = record ? dynamic_cast<const SyncJob*>(record->job.get()) : nullptr;
    return sync ? sync->workingStatus() : std::nullopt;
}

RecordPtr ProjectList::recordFor(const std::string& key) const {
    // Jobs come first because a job can outlive its row: when a reload no longer lists a project,
    // rows_ loses the record while its job goes on, and cancel() must still reach it.
    if (RecordPtr running = jobs_.find(key)) return running;
    const int row = rowOf(key);
    return row < 0 ? nullptr : rows_[static_cast<size_t>(row)];
}

// A record that has left the rows changes silently, since no view has a row to update for its key.
void ProjectList::changed(const RecordPtr& record) {
    if (std::find(rows_.begin(), rows_.end(), record) != rows_.end()) {
        emit recordChanged(QString::fromStdString(record->key));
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
            // apply() sets LoadFailed before it reports a refused token, so an expired session can
            // arrive here with the load error still in status_. It stays, so that the reason
            // remains readable; otherwise the status falls back to SignInFirst.
            if (!keepError) {
                status_ = {};
                emit statusChanged();
            }
            break;
        }
    }
}

void ProjectList::clearAll() {
    // A load still under way carries the older number and is dropped when it arrives, so it cannot
    // fill the emptied list again.
    ++loadGeneration_;
    resetSessionContext();
    // A new object replaces the old one, so whoever still holds the former login is undisturbed,
    // while new callers get one with neither credentials nor a way to read the account.
    login_ = std::make_shared<GitLogin>(gitclone::Credentials{}, nullptr);
    refresher_.clear();
    jobs_.forgetSession();
    // The rows go first: a job that ends now starts no state read for a row of this session.
    const bool hadRows = !rows_.empty();
    rows_.clear();
    // A job still finishing its step belongs to no row any more; it keeps its folder until then.
    for (const auto& job : jobs_.jobs()) job->end();
    if (hadRows) emit reset();
}

void ProjectList::reload() {
    if (!session_->signedIn()) {
        clearAll();
        status_ = {};
        emit statusChanged();
        return;
    }
    // Only the kind changes: the count and the other fields of the last load stay until apply()
    // replaces them.
    status_.kind = ListStatus::Kind::Loading;
    emit statusChanged();

    // With the counter at 3, two quick reloads carry 4 and 5. Whichever worker ends first, the
    // result with 4 meets a counter of 5 and is dropped.
    const int generation = ++loadGeneration_;
    // Settings and session are read here, on the UI thread, and the worker is given only the
    // values.
    const QString root = config::RootDir(*prefs_);
    auto client = tidewillowapi::NewClient(session_->apiBaseURL(), session_->token());
    base::startWorker([post = post_, generation, root, client = std::move(client)] {
        LoadedList loaded = loadList(client, root);
        post([generation, loaded = std::move(loaded)](ProjectList* self) mutable {
            if (generation != self->loadGeneration_) return;  // a newer load or a sign-out
            self->apply(std::move(loaded));
        });
    });
}

void ProjectList::apply(LoadedList loaded) {
    // The generation covers newer loads and sign-outs; this check also drops a list that was
    // fetched with a token the session no longer uses.
    if (!session_->signedIn() || loaded.token != session_->token()) return;

    // Taken over before the errors are looked at: the lookup runs locally, so its result holds
    // even when the service could not be reached.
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
    // Only a refused token stops the merge. After another account error the projects are still
    // shown, with accountError in the status and a login that starts without credentials but can
    // read the account again.
    if (isUnauthorized(loaded.accountError)) {
        session_->tokenRejected(loaded.token);
        return;
    }

    login_ = std::make_shared<GitLogin>(loaded.credentials,
                                        accountReader(session_->apiBaseURL(), loaded.token));
    // mergeRows() alters the records in place, so old and new rows could not be compared
    // afterwards. It notes the serials of those it changed, and the loop below turns them into
    // signals.
    std::set<RecordSerial> touched;
    std::vector<RecordPtr> rows = mergeRows(loaded, rows_, jobs_, touched);
    status_ = {};
    status_.kind = rows.empty() ? ListStatus::Kind::Empty : ListStatus::Kind::Loaded;
    status_.count = loaded.total;
    // There is one row per project kept by the loader, while total counts those sent: if 230 came
    // and 200 were kept, notShown is 30.
    status_.notShown = loaded.total - static_cast<int>(rows.size());
    status_.accountError = loaded.accountError;
    // Merged in place: the same records in the same order only change, others reset the rows.
    const bool sameRows = rows == rows_;
    // Stored before a signal goes out, so a slot that calls rowCount() or at() sees the new rows.
    rows_ = std::move(rows);
    if (!sameRows) emit reset();
    emit statusChanged();
    for (const auto& record : rows_) {
        if (withoutWorkingCopy(*record)) {
            // What was read from a folder that has since gone must not linger; the row is reported
            // only if there was something to drop.
            if (record->gitState || record->staleLock) touched.insert(record->serial);
            record->gitState.reset();
            record->staleLock = false;
        } else if (!record->job) {
            // Rows with a job are left out, because jobEnded() queues their read.
            queueStateRefresh(record);
        }
        if (touched.contains(record->serial)) changed(record);
    }
}

bool ProjectList::takeFolder(const RecordPtr& record) {
    return folders_.take(record->folder, record->serial);
}

void ProjectList::releaseFolder(const RecordPtr& record) {
    releaseFolder(record->folder, record->serial);
}

// Folder and owner are passed separately because a read can end when its record is no longer
// there; readEnded() then has only these two.
void ProjectList::releaseFolder(const std::string& folder, RecordSerial owner) {
    if (!folders_.release(folder, owner)) return;
    // A row of the same folder that waited (a record made by a reload or a new sign-in) reads
    // its state now.
    for (const auto& other : rows_) {
        if (other->serial != owner && other->folder == folder) {
            queueStateRefresh(other);
            changed(other);
        }
    }
}

// A folder held by another record is not queued here; releaseFolder() comes back to this row once
// the folder is free.
void ProjectList::queueStateRefresh(const RecordPtr& record) {
    if (withoutWorkingCopy(*record) || folders_.heldByOther(record->folder, record->serial)) return;
    refresher_.queue(record);
}

void ProjectList::readEnded(const RecordPtr& record, const std::string& folder,
                            RecordSerial owner) {
    // Kept, not dropped: a job asked for meanwhile starts when the last read of the folder ends.
    if (record && record->job && !record->job->started() && !refresher_.reading(*record)) {
        // The local copy keeps the job alive even if the record lets go of it during start().
        const auto job = record->job;
        job->start();
    }
    releaseFolder(folder, owner);
    if (record) changed(record);
}

void ProjectList::refreshTools() {
    // Tool lookups have a counter of their own, so a reload of the list does not discard one that
    // is under way.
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

bool ProjectList::startJob(const RecordPtr& record, std::shared_ptr<Job> job) {
    // The order matters: a foreign folder is refused before anything is taken, so a false result
    // leaves no hold to give back.
    if (record->state == ProjectState::Foreign || !takeFolder(record)) return false;
    record->question = Question::None;
    record->questionPaths.clear();
    jobs_.add(record, job);
    changed(record);
    // A refresh not started yet is dropped: the job's own end refreshes.
    refresher_.dequeue(record);
    // While a read of this record is running, the job is registered but waits, and readEnded()
    // starts it. True therefore means accepted, not necessarily started.
    if (!refresher_.reading(*record)) job->start();
    return true;
}

void ProjectList::jobEnded(const RecordPtr& record, Outcome outcome, base::Error error) {
    // Taken out first, so that the steps below see a record at rest and jobs_.empty() no longer
    // counts this job. The local pointer keeps the job alive until the method returns, as the call
    // may come from the job itself.
    const std::shared_ptr<Job> job = jobs_.remove(record);
    const Operation op = job ? job->operation() : Operation::None;
    record->outcome = outcome;
    // Logged before the error is moved into the record.
    logOutcome(op, record->project.Slug, outcome, error);
    record->error = std::move(error);
    // The last argument is false only if the conflicts were read and none is left. A list that was
    // not read counts as conflicts remaining.
    record->state = stateAfter(op, outcome, !record->conflicts || !record->conflicts->empty());
    // The app's own clone or synchronisation has just fetched: the state line needs no second
    // fetch.
    if (outcome == Outcome::Synchronised || outcome == Outcome::Cloned) record->lastFetch = now_();
    releaseFolder(record);
    changed(record);
    // The folder was given back above in any case, but a new read is worth its git run only for a
    // record still shown.
    if (std::find(rows_.begin(), rows_.end(), record) != rows_.end()) queueStateRefresh(record);
    // Comes last, when the record is settled. It is emitted whenever the last job ends, not only
    // after endAllJobs(), so a listener must know for itself whether it was waiting.
    if (jobs_.empty()) emit allJobsEnded();
}

void ProjectList::askIdentity(const RecordPtr& record) {
    const auto& account = session_->account();
    emit identityNeeded(QString::fromStdString(record->key),
                        account ? QString::fromStdString(account->Handle) : QString());
}

void ProjectList::askCommit(const RecordPtr& record) {
    emit commitMessageNeeded(QString::fromStdString(record->key));
}

void ProjectList::clone(const std::string& key) {
    RecordPtr record = recordFor(key);
    if (!record || record->job || record->state != ProjectState::NotCloned) return;
    startJob(record, std::make_shared<CloneJob>(host(), record));
}

void ProjectList::synchronise(const std::string& key) {
    RecordPtr record = recordFor(key);
    // A project in conflict passes this check. A foreign folder is not tested here because
    // startJob() refuses it.
    if (!record || record->job || record->folder.empty() ||
        record->state == ProjectState::NotCloned)
        return;
    startJob(record, std::make_shared<SyncJob>(host(), record));
}

void ProjectList::provideIdentity(const std::string& key, const std::string& name,
                                  const std::string& email, bool confirmed) {
    RecordPtr record = recordFor(key);
    // An answer that arrives after the synchronisation has ended finds no SyncJob and is dropped.
    if (auto* sync = record ? dynamic_cast<SyncJob*>(record->job.get()) : nullptr) {
        // Holds the job for the length of the call, since the answer may let it run to its end and
        // leave the record.
        const auto keep = record->job;
        sync->provideIdentity(name, email, confirmed);
    }
}

void ProjectList::provideCommit(const std::string& key, gitclone::CommitRequest request,
                                bool confirmed) {
    RecordPtr record = recordFor(key);
    if (auto* sync = record ? dynamic_cast<SyncJob*>(record->job.get()) : nullptr) {
        const auto keep = record->job;
        sync->provideCommit(std::move(request), confirmed);
    }
}

void ProjectList::cancel(const std::string& key) {
    RecordPtr record = recordFor(key);
    if (!record || !record->job) return;
    const auto job = record->job;
    job->cancel();
}

void ProjectList::readConflicts(const std::string& key) {
    RecordPtr record = recordFor(key);
    if (!record || record->job || record->folder.empty()) return;
    refresher_.readConflicts(record);
}

// The shared gate of the conflict steps and of taking back held commits: each becomes a
// ConflictStep job and so gets the same folder hold and the same ending in jobEnded(). A refusal
// is silent.
void ProjectList::resolveStep(const std::string& key, ConflictStep::Fn step) {
    RecordPtr record = recordFor(key);
    if (!record || record->job || withoutWorkingCopy(*record)) return;
    startJob(record, std::make_shared<ConflictStep>(host(), record, std::move(step)));
}

void ProjectList::resolveFile(const std::string& key, const std::string& path, Resolution choice,
                              bool confirmed) {
    resolveStep(key, ConflictStep::resolveFile(path, choice, confirmed));
}

void ProjectList::abortMerge(const std::string& key, bool confirmed) {
    resolveStep(key, ConflictStep::abortMerge(confirmed));
}

void ProjectList::finishMerge(const std::string& key, bool confirmed) {
    const RecordPtr record = recordFor(key);
    if (!record) return;
    resolveStep(key, ConflictStep::finishMerge(record->project.GitURL, login_, sessionContext_,
                                               confirmed, record->uploadApproved));
}

std::pair<Question, std::vector<std::string>> ProjectList::takeQuestion(const std::string& key) {
    RecordPtr record = recordFor(key);
    if (!record) return {Question::None, {}};
    std::pair<Question, std::vector<std::string>> q{record->question,
                                                    std::move(record->questionPaths)};
    record->question = Question::None;
    // A moved-from vector has unspecified contents, so it is cleared; a second call then returns
    // no question and no paths.
    record->questionPaths.clear();
    return q;
}

void ProjectList::approveHeldUpload(const std::string& key) {
    RecordPtr record = recordFor(key);
    if (!record || record->job || record->outcome != Outcome::UploadHeld) return;
    // The details live inside record->error, which the next job's end overwrites, so the approvals
    // are copied out before a job starts. Each key joins commit and path, so the approval is given
    // per file and commit.
    if (const auto* held = record->error.as<gitclone::UploadHeld>()) {
        for (const auto& c : held->check.held) {
            record->uploadApproved.push_back(gitclone::ApprovalKey(c.commit, c.path));
        }
    }
    // In a conflict the held upload belongs to the merge, so the merge is finished again, already
    // confirmed; otherwise a normal synchronisation uploads.
    if (record->state == ProjectState::Conflict) return finishMerge(key, true);
    synchronise(key);
}

void ProjectList::takeBackHeldCommits(const std::string& key) {
    RecordPtr record = recordFor(key);
    if (!record || record->job || record->outcome != Outcome::UploadHeld) return;
    const auto* held = record->error.as<gitclone::UploadHeld>();
    if (!held) return;
    resolveStep(key, ConflictStep::takeBack(held->check.head));
}

void ProjectList::removeStaleLock(const std::string& key) {
    RecordPtr record = recordFor(key);
    // With a job, a read or another record active in the folder, the lock could belong to a git
    // run of the application itself, so the request is refused.
    if (!record || record->job || !record->staleLock || record->folder.empty() ||
        folders_.heldByOther(record->folder, record->serial) || refresher_.reading(*record))
        return;
    std::error_code ec;
    // The error_code overload does not throw, and a file that is already gone is no error to it.
    std::filesystem::remove(gitclone::IndexLockPath(record->folder), ec);
    record->staleLock = false;
    changed(record);
    queueStateRefresh(record);
}

void ProjectList::resetSessionContext() {
    // Every network run of the session ends now (a git step that writes finishes first).
    sessionContext_.cancel();
    // A cancelled context stays cancelled, so later runs need a new one; it hangs on the
    // application's context again and ends with that.
    sessionContext_ = base::Context::withCancel(base::appContext());
}

bool ProjectList::endAllJobs() {
    resetSessionContext();
    for (const auto& job : jobs_.jobs()) job->end();
    return !jobs_.empty();
}

void ProjectList::requestConflictAssistant(const std::string& key) {
    // Not for someone else's rebase or cherry-pick, whose sides are the other way round.
    if (RecordPtr record = recordFor(key); record && inConflict(*record)) {
        emit conflictAssistantRequested(QString::fromStdString(key));
    }
}

void ProjectList::reportLaunchFailure(const std::string& key, Launch what, base::Error err) {
    RecordPtr record = recordFor(key);
    if (!record) return;
    // Replaces outcome and error of the last job but leaves state alone: a program that did not
    // open says nothing about the working copy.
    record->outcome = Outcome::LaunchFailed;
    record->launch = what;
    record->error = std::move(err);
    changed(record);
}

}  // namespace model
