// Process-wide table of named mutexes.
#include "platform/kernel/named_mutex.h"

#include <map>
#include <mutex>
#include <string>

namespace plat {

namespace {

struct S_NAME_TABLE {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<CMutex>, std::less<>> entries;
};

S_NAME_TABLE& NameTable() {
    static S_NAME_TABLE table;
    return table;
}

} // namespace

std::shared_ptr<CMutex> CreateNamedMutex(std::string_view name, bool initiallyOwned, bool* alreadyExists) {
    if (alreadyExists != nullptr) {
        *alreadyExists = false;
    }
    if (name.empty()) {
        return std::make_shared<CMutex>(initiallyOwned);
    }
    S_NAME_TABLE& table = NameTable();
    std::lock_guard<std::mutex> guard(table.lock);
    // Names whose last holder has gone are dropped here, so the table holds only open names.
    for (auto it = table.entries.begin(); it != table.entries.end();) {
        it = it->second.expired() ? table.entries.erase(it) : std::next(it);
    }
    const auto found = table.entries.find(name);
    if (found != table.entries.end()) {
        if (std::shared_ptr<CMutex> existing = found->second.lock()) {
            if (alreadyExists != nullptr) {
                *alreadyExists = true;
            }
            return existing;
        }
    }
    auto created = std::make_shared<CMutex>(initiallyOwned);
    table.entries[std::string(name)] = created;
    return created;
}

} // namespace plat
