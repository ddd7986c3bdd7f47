/*
 * Counts holds per folder: one owner at a time, who may take it repeatedly, and others are refused
 * until the last release.
 */
#include "model/folderholders.h"

namespace model {

bool FolderHolders::heldByOther(const std::string& folder, RecordSerial owner) const {
    const auto it = holders_.find(folder);
    return it != holders_.end() && it->second.first != owner;
}

bool FolderHolders::take(const std::string& folder, RecordSerial owner) {
    if (heldByOther(folder, owner)) return false;
    auto& holder = holders_[folder];
    holder.first = owner;
    ++holder.second;
    return true;
}

bool FolderHolders::release(const std::string& folder, RecordSerial owner) {
    const auto it = holders_.find(folder);
    if (it == holders_.end() || it->second.first != owner) return false;
    // After two takes the first release returns false and keeps the folder held; the second frees
    // it.
    if (--it->second.second > 0) return false;
    holders_.erase(it);
    return true;
}

}  // namespace model
