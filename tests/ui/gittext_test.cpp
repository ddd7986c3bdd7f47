#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/process.h"
#include "gitclone/internal.h"
#include "ui/gittext.h"

namespace {

using gitclone::Failure;
using gitclone::gitError;
using gitclone::Step;
using gitclone::URLProblem;

struct TextCase {
    base::Error err;
    QString text;
};

TEST(GitErrorText, TodaysTextsForTodaysCasesAndSentencesForTheNewOnes) {
    const QString conflictOut = QStringLiteral("CONFLICT (content): Merge conflict in README");
    const TextCase cases[] = {
        {gitError(Step::Clone, Failure::GitFailed, "fatal: repository not found"),
         "git clone fehlgeschlagen: fatal: repository not found"},
        {gitError(Step::CleanRemote, Failure::GitFailed, "error: locked"),
         "Remote-URL konnte nach dem Klonen nicht bereinigt werden: error: locked"},
        {gitError(Step::Fetch, Failure::GitFailed, "fatal: x"),
         "git pull fehlgeschlagen: fatal: x"},
        {gitError(Step::Merge, Failure::GitFailed, conflictOut.toStdString()),
         "git pull fehlgeschlagen: " + conflictOut},
        {gitError(Step::Push, Failure::GitFailed, ""), "git push fehlgeschlagen: "},
        {gitError(Step::Status, Failure::GitFailed, "s"), "git status fehlgeschlagen: s"},
        {gitError(Step::Conflicts, Failure::GitFailed, "d"), "git diff fehlgeschlagen: d"},
        {gitError(Step::Add, Failure::GitFailed, "fatal: LF would be replaced by CRLF in a.txt"),
         "git add fehlgeschlagen: fatal: LF would be replaced by CRLF in a.txt"},
        {gitError(Step::Commit, Failure::GitFailed, "c"), "git commit fehlgeschlagen: c"},
        {gitError(Step::Clone, Failure::TargetExists, "/w/projekt"),
         "Zielordner existiert bereits: /w/projekt"},
        {gitError(Step::Push, Failure::InvalidURL, "-x@y", {}, URLProblem::OptionLike),
         "ungültige Git-URL: die Adresse beginnt mit \"-\" und wäre für git eine Option"},
        {gitError(Step::Fetch, Failure::InvalidURL, "http://host/p.git", {},
                  URLProblem::CredentialsUnprotected),
         "ungültige Git-URL: http://host/p.git"},
        {gitError(Step::Clone, Failure::InvalidURL, "https:", {}, URLProblem::NoSchemeOrHost),
         "ungültige Git-URL: Schema oder Host fehlt"},
        {gitError(Step::Commit, Failure::NotInstalled, "", gitclone::ErrGitNotInstalled),
         "Git ist nicht installiert"},
        {gitError(Step::Fetch, Failure::Canceled, "", base::ErrCanceled), "Abgebrochen."},
        {base::Error::make("etwas anderes"), "etwas anderes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::gitErrorText(c.err), c.text);
    }
}

TEST(GitErrorText, OwnSentencesNameTheStepAndLeaveGitsChatterOut) {
    const QString stalled =
        ui::gitErrorText(gitError(Step::Clone, Failure::Stalled, "", base::ErrSilent));
    EXPECT_TRUE(stalled.startsWith("git clone fehlgeschlagen: Die Übertragung"))
        << stalled.toStdString();
    const QString late =
        ui::gitErrorText(gitError(Step::Commit, Failure::Deadline, "", base::ErrDeadlineExceeded));
    EXPECT_TRUE(late.startsWith("git commit fehlgeschlagen: Git hat zu lange"))
        << late.toStdString();

    const QString dubious = ui::gitErrorText(
        gitError(Step::Status, Failure::DubiousOwnership,
                 "fatal: detected dubious ownership in repository at '/media/stick/p'"));
    for (const char* part :
         {"USB-Stick", "exFAT", "Netzwerkfreigabe", "safe.directory", "internen Laufwerk"}) {
        EXPECT_TRUE(dubious.contains(QString::fromUtf8(part))) << part;
    }
    EXPECT_FALSE(dubious.contains("fatal:"));
    EXPECT_TRUE(
        ui::gitErrorText(gitError(Step::Add, Failure::NotTopLevel, "/w/p")).contains(".git"));
}

TEST(GitErrorText, RealErrorsOfTheGitLayer) {
    QTemporaryDir tmp;
    const std::string target = tmp.path().toStdString();
    if (!gitclone::Available()) GTEST_SKIP() << "git missing";
    EXPECT_EQ(ui::gitErrorText(
                  gitclone::Clone(base::Context::background(), "https://h/p.git", target, {})),
              "Zielordner existiert bereits: " + QString::fromStdString(target));
    EXPECT_EQ(ui::gitErrorText(gitclone::Clone(base::Context::background(),
                                               "http://anna:alt@gitlab.example/p.git",
                                               target + "/neu", {"anna", "pw"})),
              "ungültige Git-URL: http://gitlab.example/p.git");
}

}  // namespace
