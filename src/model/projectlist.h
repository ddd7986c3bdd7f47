#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QSettings>

#include "base/context.h"
#include "base/error.h"
#include "gitclone/gitclone.h"
#include "model/project.h"
#include "model/session.h"

namespace model {

// What the Projects tab's status line reports about the list itself.
struct ListStatus {
    enum class Kind { SignInFirst, Loading, Loaded, Empty, LoadFailed };
    Kind kind = Kind::SignInFirst;
    int count = 0;       // projects sent by the service
    int notShown = 0;    // beyond kMaxProjectRows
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
    void provideCommitMessage(const std::string& key, const std::string& message, bool confirmed);
    void provideIdentity(const std::string& key, const std::string& name, const std::string& email,
                         bool confirmed);
    // A terminal, assistant or folder could not be opened for the project.
    void reportLaunchFailure(const std::string& key, Launch what, base::Error err);

    // Test seam: how long one git step may take (transfers: while silent).
    void setStepLimit(std::chrono::milliseconds limit) { stepLimit_ = limit; }

signals:
    void statusChanged();
    void toolsChanged();
    // A synchronisation found local changes and waits for a commit message.
    void commitMessageNeeded(const QString& key);
    // git has no name and e-mail for commits; suggested is the account's handle.
    void identityNeeded(const QString& key, const QString& suggestedName);

private:
    struct Loaded;
    using RecordPtr = std::shared_ptr<ProjectRecord>;

    void apply(Loaded loaded);
    void clearAll();
    void changed(const RecordPtr& record);
    RecordPtr recordFor(const std::string& key) const;
    void startOperation(const RecordPtr& record, Operation op);
    void finish(const RecordPtr& record, Outcome outcome, base::Error error = {});
    // The steps of a synchronisation, each in a worker of its own.
    void syncCheck(const RecordPtr& record);
    void syncTransfer(const RecordPtr& record, std::optional<std::string> commitMessage);
    void continueAfterIdentity(const RecordPtr& record);
    std::function<void(const gitclone::Progress&)> progressReporter(const RecordPtr& record);
    void onSessionChanged();

    Session* session_;
    QSettings* prefs_;
    ListStatus status_;
    ToolPaths tools_;
    gitclone::Credentials credentials_;
    std::vector<RecordPtr> rows_;
    // Every record with a running operation, shown or not: a reload finds them here.
    std::map<std::string, RecordPtr> running_;
    int loadGeneration_ = 0;
    int toolsGeneration_ = 0;
    std::chrono::milliseconds stepLimit_ = gitclone::kStepLimit;
};

}  // namespace model
