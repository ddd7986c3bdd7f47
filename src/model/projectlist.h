#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QSettings>

#include "base/context.h"
#include "base/error.h"
#include "base/worker.h"
#include "gitclone/gitclone.h"
#include "model/project.h"
#include "model/session.h"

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

// At most this many projects become rows; the rest are counted.
inline constexpr int kMaxProjectRows = 1000;

// The signed-in user's projects, one record each, with each project's state and running
// operation. The list model's rows are the records in the service's order; a row's record stays
// the same object across reloads while its project keeps its id and folder, so an operation
// started before a reload reports into the new list. Lives on the UI thread; workers get copies
// and report back through queued calls bound to this object.
class ProjectList : public QAbstractListModel {
    Q_OBJECT

  public:
    enum Role { KeyRole = Qt::UserRole + 1, StateRole, ProgressRole };

    ProjectList(Session* session, QSettings* prefs, QObject* parent = nullptr);
    ~ProjectList() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const ListStatus& status() const { return status_; }
    const ToolPaths& tools() const { return tools_; }
    // The record shown in `row`, or nullptr.
    const ProjectRecord* at(int row) const;
    const ProjectRecord* find(const std::string& key) const;
    int rowOf(const std::string& key) const;

    // Fetches account and project list anew (15 s for both). Without a session: empties the list.
    void reload();
    // Looks git, codex and claude up on the search path again, in a worker.
    void refreshTools();

    // Project operations. Each is refused while another runs for the same project.
    void clone(const std::string& key);
    void synchronise(const std::string& key);
    // Ends the running operation; a merge under way is finished first.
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
    // "Trotzdem hochladen": the commits an upload was held for may go; the upload runs again.
    void approveHeldUpload(const std::string& key);
    // Removes .git/index.lock (and nothing else) of an idle project whose row reports a stale
    // lock; the user has confirmed.
    void removeStaleLock(const std::string& key);
    // The window is closing: every job is told to end (a running git step that writes finishes
    // first, a transfer ends at once). True when one still runs; allJobsEnded follows.
    bool endAllJobs();
    // True while a clone, synchronisation or conflict step is under way.
    bool jobsRunning() const { return !running_.empty(); }
    // A row asks for the conflict assistant; the window opens it (conflictAssistantRequested).
    void requestConflictAssistant(const std::string& key);

    // A terminal, assistant or folder could not be opened for the project.
    void reportLaunchFailure(const std::string& key, Launch what, base::Error err);

    // Test seam: how long one git step may take (transfers: while silent).
    void setStepLimit(std::chrono::milliseconds limit) { stepLimit_ = limit; }

  signals:
    void statusChanged();
    void toolsChanged();
    // A synchronisation found local changes and waits for a commit message; the record's
    // workingStatus holds them (answer with provideCommit).
    void commitMessageNeeded(const QString& key);
    // The last running job has ended (after endAllJobs).
    void allJobsEnded();
    // git has no name and e-mail for commits; suggested is the account's handle.
    void identityNeeded(const QString& key, const QString& suggestedName);
    void conflictAssistantRequested(const QString& key);

  private:
    struct Loaded;
    using RecordPtr = std::shared_ptr<ProjectRecord>;

    void apply(Loaded loaded);
    void clearAll();
    void changed(const RecordPtr& record);
    RecordPtr recordFor(const std::string& key) const;
    // False (and nothing started) while the folder is another record's or holds another
    // repository.
    bool startOperation(const RecordPtr& record, Operation op);
    void finish(const RecordPtr& record, Outcome outcome, base::Error error = {});
    // The steps of a synchronisation, each in a worker of its own.
    void syncCheck(const RecordPtr& record);
    void syncTransfer(const RecordPtr& record, std::optional<gitclone::CommitRequest> commit);
    void continueAfterIdentity(const RecordPtr& record);
    std::function<void(const gitclone::Progress&)> progressReporter(const RecordPtr& record);
    void onSessionChanged();
    // Where a working copy stands: a fetch into refs/remotes/origin/* (bounded, failures only
    // leave the online counts out), then the local reading. At most kStateRefreshes at once.
    void queueStateRefresh(const RecordPtr& record);
    // One writer per folder: a folder is held by one record's job or refresh at a time, across
    // records, reloads, sign-ins and root changes. take() fails while another record holds it.
    bool takeFolder(const RecordPtr& record);
    void releaseFolder(const RecordPtr& record);
    bool heldByOther(const RecordPtr& record) const;
    void startStateRefreshes();
    // Runs an operation's first step now, or once the project's state refresh has ended, so
    // that no two git runs of one project overlap.
    void afterRefresh(const RecordPtr& record, std::function<void()> step);
    // One step of the conflict assistant in a worker: what it returns is the outcome, then the
    // conflicted files are read again. ctx carries the step's own deadline and no cancel, since
    // a step is never cut off half-way.
    struct StepResult {
        Outcome outcome;
        base::Error error = {};
        Question question = Question::None;
        std::vector<std::string> paths = {};
    };
    using ResolveFn =
        std::function<StepResult(const base::Context& ctx, const std::string& folder)>;
    void resolveStep(const std::string& key, ResolveFn step);

    Session* session_;
    QSettings* prefs_;
    ListStatus status_;
    ToolPaths tools_;
    gitclone::Credentials credentials_;
    std::vector<RecordPtr> rows_;
    // Every record with a running operation, shown or not: a reload finds them here.
    std::map<std::string, RecordPtr> running_;
    std::map<std::string, std::pair<const ProjectRecord*, int>> folderHolders_;
    // The parent of every git and network run of the signed-in session: a sign-out ends it.
    base::Context sessionContext_ = base::Context::withCancel(base::appContext());
    std::deque<RecordPtr> stateQueue_;
    int stateRunning_ = 0;
    int stateGeneration_ = 0;
    int loadGeneration_ = 0;
    int toolsGeneration_ = 0;
    std::chrono::milliseconds stepLimit_ = gitclone::kStepLimit;
    // What workers carry instead of this object: it hands their results over on the UI thread,
    // and only while the object exists.
    const base::UiPostTo<ProjectList> post_{this};
};

// State refreshes running at once, and how long each one's fetch may take.
inline constexpr int kStateRefreshes = 4;
inline constexpr std::chrono::seconds kStateFetchLimit{60};

}  // namespace model
