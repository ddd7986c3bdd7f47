// model: the application's own state below the widgets: the session, the project list, its
// jobs and state reads, the installation queue. Named for its role: the views only show it.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QSettings>

#include "base/context.h"
#include "base/error.h"
#include "base/worker.h"
#include "gitclone/gitclone.h"
#include "model/conflictstep.h"
#include "model/fetchrule.h"
#include "model/folderholders.h"
#include "model/job.h"
#include "model/jobregistry.h"
#include "model/project.h"
#include "model/projectloader.h"
#include "model/session.h"
#include "model/staterefresher.h"
#include "model/toolpaths.h"

namespace model {

// What the Projects tab's status line reports about the list itself.
struct ListStatus {
    enum class Kind { SignInFirst, Loading, Loaded, Empty, LoadFailed };
    Kind kind = Kind::SignInFirst;
    int count = 0;             // projects sent by the service
    int notShown = 0;          // beyond kMaxProjectRows
    base::Error error;         // LoadFailed: why the list could not be loaded
    base::Error accountError;  // Loaded: the account (and its git credentials) could not be read
};

// The signed-in user's projects, one record each, with each project's state and running job.
// The rows are the records in the service's order. A reload merges in place: a project that
// keeps its id and folder keeps its record (and so its row and its running job); reset() is
// emitted only when rows came, went or moved, recordChanged() for each record that changed.
// Lives on the UI thread; workers get copies and report back through queued calls bound to
// this object.
class ProjectList : public QObject, private JobHost {
    Q_OBJECT

  public:
    ProjectList(Session* session, QSettings* prefs, QObject* parent = nullptr);
    ~ProjectList() override;

    const ListStatus& status() const { return status_; }
    const ToolPaths& tools() const { return tools_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // The record shown in `row`, or nullptr.
    const ProjectRecord* at(int row) const;
    const ProjectRecord* find(const std::string& key) const;
    int rowOf(const std::string& key) const;
    // A state refresh of the project is queued or running.
    bool refreshing(const std::string& key) const;
    // The changes the project's synchronisation would commit (see commitMessageNeeded).
    std::optional<gitclone::WorkingStatus> workingStatus(const std::string& key) const;

    // Fetches account and project list anew (15 s for both). Without a session: empties the list.
    void reload();
    // Looks git, codex and claude up on the search path again, in a worker.
    void refreshTools();

    // Project operations. Each is refused while another runs for the same project or folder.
    void clone(const std::string& key);
    void synchronise(const std::string& key);
    // "Abbrechen": the job ends after its running step; a merge under way is finished first.
    void cancel(const std::string& key);
    // Answers to the questions a synchronisation asks (see commitMessageNeeded/identityNeeded).
    // The commit dialog's answer: exactly what to commit (nothing: synchronise without a commit).
    void provideCommit(const std::string& key, gitclone::CommitRequest request, bool confirmed);
    void provideIdentity(const std::string& key, const std::string& name, const std::string& email,
                         bool confirmed);
    // The conflict assistant's requests. Each runs in a worker and is refused while another
    // operation runs for the project; the conflicted files are read again after each step.
    void readConflicts(const std::string& key);
    // A step that needs the user's word first (see Question) ends with the record's question
    // set and does nothing; the same request with confirmed goes on.
    void resolveFile(const std::string& key, const std::string& path, Resolution choice,
                     bool confirmed = false);
    // Back to the state before the merge; the user's own commits stay. Always asks first.
    void abortMerge(const std::string& key, bool confirmed = false);
    // Commits the resolved merge (when one is still in progress) and pushes; asks first when a
    // merged file still holds conflict markers.
    void finishMerge(const std::string& key, bool confirmed = false);
    // The open question of the project, cleared (the dialog that asks it takes it).
    std::pair<Question, std::vector<std::string>> takeQuestion(const std::string& key);
    // The way out of a held upload that keeps the files: the commits not online yet go back
    // into the working copy, while HEAD is still the one the hold was about.
    void takeBackHeldCommits(const std::string& key);
    // "Trotzdem hochladen": the commits an upload was held for may go; the upload runs again.
    void approveHeldUpload(const std::string& key);
    // Removes .git/index.lock (and nothing else) of an idle project whose row reports a stale
    // lock; the user has confirmed.
    void removeStaleLock(const std::string& key);
    // The window is closing: every job is told to end (a running git step that writes finishes
    // first, a transfer ends at once). True when one still runs; allJobsEnded follows.
    bool endAllJobs();
    // True while a clone, synchronisation or conflict step is under way, of this session or an
    // ended one.
    bool jobsRunning() const { return !jobs_.empty(); }
    // A row asks for the conflict assistant; the window opens it (conflictAssistantRequested).
    void requestConflictAssistant(const std::string& key);

    // A terminal, assistant or folder could not be opened for the project.
    void reportLaunchFailure(const std::string& key, Launch what, base::Error err);

    // Test seam: how long one git step may take (transfers: while silent).
    void setStepLimit(std::chrono::milliseconds limit) { stepLimit_ = limit; }
    // The time fetches are judged by (fetchrule.h); the seam lets tests and the benchmark age
    // them without waiting.
    Clock::time_point now() const { return now_(); }
    void setClock(Now now) { now_ = std::move(now); }

  signals:
    void statusChanged();
    void toolsChanged();
    // Rows came, went or moved; the records that stayed are the same objects.
    void reset();
    // The record's shown state changed.
    void recordChanged(const QString& key);
    // A synchronisation found local changes and waits for a commit message (workingStatus
    // holds them; answer with provideCommit).
    void commitMessageNeeded(const QString& key);
    // The last running job has ended (after endAllJobs).
    void allJobsEnded();
    // git has no name and e-mail for commits; suggested is the account's handle.
    void identityNeeded(const QString& key, const QString& suggestedName);
    void conflictAssistantRequested(const QString& key);

  private:
    void apply(LoadedList loaded);
    void clearAll();
    // Ends every git and network run of the session; later runs get a fresh context.
    void resetSessionContext();
    RecordPtr recordFor(const std::string& key) const;
    // Starts the job on the record, now or once the reads of its folder have ended, so that no
    // two git runs of one project overlap. False (and nothing started) while the folder is
    // another record's or holds another repository.
    bool startJob(const RecordPtr& record, std::shared_ptr<Job> job);
    void resolveStep(const std::string& key, ConflictStep::Fn step);
    void onSessionChanged();
    void queueStateRefresh(const RecordPtr& record);
    bool takeFolder(const RecordPtr& record);
    void releaseFolder(const RecordPtr& record);
    void releaseFolder(const std::string& folder, RecordSerial owner);
    // A read of the record's folder has ended: a job waiting for it starts.
    void readEnded(const RecordPtr& record, const std::string& folder, RecordSerial owner);

    // JobHost
    JobHost& host() { return *this; }
    base::UiPost uiPost() const override { return base::UiPost(const_cast<ProjectList*>(this)); }
    base::Context sessionContext() const override { return sessionContext_; }
    gitclone::Credentials credentials() const override { return login_->current(); }
    GitLoginPtr gitLogin() const override { return login_; }
    std::chrono::milliseconds stepLimit() const override { return stepLimit_; }
    void changed(const RecordPtr& record) override;
    void jobEnded(const RecordPtr& record, Outcome outcome, base::Error error) override;
    void askIdentity(const RecordPtr& record) override;
    void askCommit(const RecordPtr& record) override;

    Session* session_;
    QSettings* prefs_;
    ListStatus status_;
    ToolPaths tools_;
    // The account's git login of this session; a refused one is read again from the account.
    GitLoginPtr login_ = std::make_shared<GitLogin>(gitclone::Credentials{}, nullptr);
    std::vector<RecordPtr> rows_;
    JobRegistry jobs_;
    FolderHolders folders_;
    // The parent of every git and network run of the signed-in session: a sign-out ends it.
    base::Context sessionContext_ = base::Context::withCancel(base::appContext());
    std::chrono::milliseconds stepLimit_ = gitclone::kStepLimit;
    Now now_ = Clock::now;
    StateRefresher refresher_;
    int loadGeneration_ = 0;
    int toolsGeneration_ = 0;
    // What workers carry instead of this object: it hands their results over on the UI thread,
    // and only while the object exists.
    const base::UiPostTo<ProjectList> post_{this};
};

}  // namespace model
