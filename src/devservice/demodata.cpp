/*
 * Creates the demo account and its projects in the data folder once and reads them back on later
 * starts. loadOrSeed() chooses the way: an existing account.json leads to load(), otherwise
 * seedProjects() supplies fixed descriptions, seedRepository() turns each into a bare repository
 * by running git, and the JSON files follow. Errors travel as return values and end the seeding at
 * the first failure. A run cut short before account.json exists is repeated by the next call,
 * which keeps the repositories already finished.
 */
#include "devservice/demodata.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

#include "base/process.h"
#include "devservice/codes.h"
#include "devservice/jsonfile.h"

namespace devservice {
namespace {

// Each pair is a file name and its full text. Names must not contain a new folder, because
// writeFile() creates none. Files stay in the working copy from one commit to the next, and each
// commit has to change something, since git refuses an empty one.
struct SeedCommit {
    std::string message;
    std::vector<std::pair<std::string, std::string>> files;
};

// The history runs from oldest to newest. The slug names the repository folder and appears in its
// URL, so it must fit the pattern in mountGitHttp(): a letter or digit first, then letters,
// digits, dots, underscores or hyphens.
struct SeedProject {
    Project project;
    std::vector<SeedCommit> history;
};

// Changes to this list reach new data folders only, because a folder with an account.json is never
// seeded again.
std::vector<SeedProject> seedProjects(const std::string& createdAt) {
    return {
        {{1, "Wetter-Dashboard", "wetter-dashboard", createdAt},
         {{"Projekt angelegt",
           {{"README.md",
             "# Wetter-Dashboard\n\nEine kleine Seite, die das Wetter der Woche zeigt.\n"}}},
          {"Erste Seite",
           {{"index.html",
             "<!doctype html>\n<html lang=\"de\">\n<head><meta "
             "charset=\"utf-8\"><title>Wetter</title></head>\n"
             "<body><h1>Wetter der Woche</h1></body>\n</html>\n"}}}}},
        {{2, "Vokabeltrainer", "vokabeltrainer", createdAt},
         {{"Projekt angelegt",
           {{"README.md",
             "# Vokabeltrainer\n\nÜbt Vokabeln auf der Kommandozeile.\n\n    node trainer.js\n"}}},
          {"Erste Vokabeln",
           {{"trainer.js",
             "const words = { Haus: 'house', Baum: 'tree', Fluss: 'river' };\n"
             "for (const [de, en] of Object.entries(words)) console.log(`${de} = ${en}`);\n"}}}}},
        {{3, "Haushaltsbuch", "haushaltsbuch", createdAt},
         {{"Projekt angelegt",
           {{"README.md",
             "# Haushaltsbuch\n\nEinnahmen und Ausgaben im Blick.\n\n    php -S "
             "127.0.0.1:8000\n"}}}}},
    };
}

base::Error writeFile(const std::string& path, const std::string& text) {
    QFile file(QString::fromStdString(path));
    // Sizes are counted in bytes, so the "Ü" in a README counts as two. A short write is an error
    // too.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size())) {
        return base::Error::make(
            path + " kann nicht geschrieben werden: " + file.errorString().toStdString());
    }
    return {};
}

// git with a fixed identity, whatever the user's own configuration says.
base::Error git(const std::vector<std::string>& args, const std::string& workDir = {}) {
    // Values given with -c outrank git's configuration files. Without the last two, a user's
    // signing setup or hooks could stop or alter the demo commits.
    std::vector<std::string> all = {
        "-c", "user.name=tidewillow Demo", "-c", "user.email=demo@tidewillow.invalid",
        "-c", "commit.gpgsign=false",      "-c", "core.hooksPath=/dev/null"};
    // The -c options must stand before the subcommand. The error text below uses args.front(), so
    // args must not be empty.
    all.insert(all.end(), args.begin(), args.end());
    const auto ctx =
        base::Context::withTimeout(base::Context::background(), std::chrono::seconds(60));
    const auto out = base::run(ctx, base::Command{"git", all, workDir, {}, {}});
    if (out.error)
        return base::Error::wrap("git " + args.front() + " fehlgeschlagen: " + out.output,
                                 out.error);
    return {};
}

// Builds the history in a scratch working copy and pushes it into a new bare repository,
// which appears under its final name only when complete.
base::Error seedRepository(const std::string& dataDir, const SeedProject& seed) {
    // With data folder /tmp/d and slug vokabeltrainer, bare is /tmp/d/repos/vokabeltrainer.git,
    // partial adds ".partial" to that, and work is /tmp/d/seed-vokabeltrainer.
    const std::string bare = reposDir(dataDir) + "/" + seed.project.slug + ".git";
    if (QFileInfo::exists(QString::fromStdString(bare))) return {};
    const std::string partial = bare + ".partial";
    const std::string work = dataDir + "/seed-" + seed.project.slug;
    // Leftovers of an interrupted run would mix old files and commits into the new history.
    QDir(QString::fromStdString(partial)).removeRecursively();
    QDir(QString::fromStdString(work)).removeRecursively();

    // From here the first error is kept and turns the remaining steps into no-ops, so control
    // still reaches the removal of the working copy. A partial repository may stay behind after a
    // failure; the next attempt deletes it.
    base::Error err = git({"init", "-q", "-b", "main", work});
    for (const auto& commit : seed.history) {
        for (const auto& [name, text] : commit.files) {
            if (!err) err = writeFile(work + "/" + name, text);
        }
        if (!err) err = git({"add", "-A"}, work);
        if (!err) err = git({"commit", "-q", "-m", commit.message}, work);
    }
    // The bare repository's HEAD must name the branch that is pushed, or a clone would check out
    // no files.
    if (!err) err = git({"init", "-q", "--bare", "-b", "main", partial});
    if (!err) err = git({"push", "-q", partial, "main"}, work);
    QDir(QString::fromStdString(work)).removeRecursively();
    // Both paths lie in the same folder, so this is a plain rename and not a copy.
    if (!err && !QDir().rename(QString::fromStdString(partial), QString::fromStdString(bare))) {
        err = base::Error::make(bare + " kann nicht angelegt werden");
    }
    return err;
}

// load() reads these same keys, so a renamed key must change in both places.
nlohmann::json toJson(const Project& p) {
    return {{"id", p.id}, {"name", p.name}, {"slug", p.slug}, {"created_at", p.createdAt}};
}

base::Result<DemoData> load(const std::string& dataDir) {
    const auto account = readJsonFile(accountFile(dataDir));
    if (!account.ok()) return account.error();
    const auto projects = readJsonFile(projectsFile(dataDir));
    if (!projects.ok()) return projects.error();
    // at() throws on a missing key and get() on a wrong type, for example an id stored as text.
    // Both exceptions derive from the one caught below, so a damaged file becomes an error value.
    try {
        DemoData data;
        const auto& a = account.value();
        data.account = {a.at("handle").get<std::string>(),
                        a.at("gitlab_username").get<std::string>(),
                        a.at("gitlab_password").get<std::string>()};
        for (const auto& p : projects.value().at("projects")) {
            data.projects.push_back(
                {p.at("id").get<std::int64_t>(), p.at("name").get<std::string>(),
                 p.at("slug").get<std::string>(), p.at("created_at").get<std::string>()});
        }
        return data;
    } catch (const nlohmann::json::exception& e) {
        return base::Error::make("Demodaten in " + dataDir + " sind unvollständig: " + e.what());
    }
}

}  // namespace

std::string accountFile(const std::string& dataDir) {
    return dataDir + "/account.json";
}
std::string projectsFile(const std::string& dataDir) {
    return dataDir + "/projects.json";
}
std::string tokensFile(const std::string& dataDir) {
    return dataDir + "/tokens.json";
}
// start() passes this folder to the git bridge as its root, so seeded repositories are served
// without further registration.
std::string reposDir(const std::string& dataDir) {
    return dataDir + "/repos";
}

base::Result<DemoData> loadOrSeed(const std::string& dataDir,
                                  const std::function<void(const std::string&)>& log) {
    // The account is written last, so its presence means the folder is complete.
    if (QFileInfo::exists(QString::fromStdString(accountFile(dataDir)))) return load(dataDir);

    // mkpath() also creates the data folder itself, as the parent of repos.
    if (!QDir().mkpath(QString::fromStdString(reposDir(dataDir)))) {
        return base::Error::make(reposDir(dataDir) + " kann nicht angelegt werden");
    }
    // Access is narrowed to the owner before the file with the password is written.
    QFile::setPermissions(QString::fromStdString(dataDir),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (log) log("Lege Demodaten an in " + dataDir);

    const auto createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    DemoData data;
    data.account = {"demo", "demo", randomPassword(24)};
    nlohmann::json projects = nlohmann::json::array();
    // Repeating an interrupted run gives finished projects a new createdAt here, although their
    // commits keep the earlier time.
    for (const auto& seed : seedProjects(createdAt)) {
        if (auto err = seedRepository(dataDir, seed)) return err;
        data.projects.push_back(seed.project);
        projects.push_back(toJson(seed.project));
    }
    // If this write fails, account.json is not written either, so the next call seeds again and
    // replaces this file.
    if (auto err = writeJsonFile(projectsFile(dataDir), {{"projects", projects}})) return err;
    const nlohmann::json account = {{"handle", data.account.handle},
                                    {"gitlab_username", data.account.gitlabUsername},
                                    {"gitlab_password", data.account.gitlabPassword}};
    if (auto err = writeJsonFile(accountFile(dataDir), account)) return err;
    return data;
}

}  // namespace devservice
