/*
 * Keeps the hashes of issued tokens in a set in memory and mirrors it to a JSON file. Checks use
 * the set alone, while issue and withdraw change it and rewrite the whole file. So load has to run
 * before them, or the tokens stored earlier drop out of the file.
 */
#include "devservice/tokens.h"

#include <QFile>

#include "devservice/codes.h"
#include "devservice/jsonfile.h"

namespace devservice {

base::Error TokenStore::load() {
    std::lock_guard lock(mutex_);
    hashes_.clear();
    if (!QFile::exists(QString::fromStdString(file_))) return {};
    const auto json = readJsonFile(file_);
    if (!json.ok()) return json.error();
    const auto list = json.value().find("token_sha256");
    // Without the list the store simply starts empty, as it does without a file.
    if (list == json.value().end() || !list->is_array()) return {};
    for (const auto& hash : *list) {
        if (hash.is_string()) hashes_.insert(hash.get<std::string>());
    }
    return {};
}

std::string TokenStore::issue(base::Error* error) {
    std::lock_guard lock(mutex_);
    const std::string token = "tw_" + randomToken(32);
    hashes_.insert(sha256Hex(token));
    if (auto err = save()) {
        // Taken back, so that size() does not count a token the caller never received.
        hashes_.erase(sha256Hex(token));
        *error = err;
        return {};
    }
    return token;
}

bool TokenStore::valid(const std::string& token) {
    std::lock_guard lock(mutex_);
    return !token.empty() && hashes_.count(sha256Hex(token)) > 0;
}

bool TokenStore::withdraw(const std::string& token, base::Error* error) {
    std::lock_guard lock(mutex_);
    if (token.empty() || hashes_.erase(sha256Hex(token)) == 0) return false;
    *error = save();
    return true;
}

std::size_t TokenStore::size() {
    std::lock_guard lock(mutex_);
    return hashes_.size();
}

base::Error TokenStore::save() {
    return writeJsonFile(file_, nlohmann::json{{"token_sha256", hashes_}});
}

}  // namespace devservice
