#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "StoreOracle.h"
#include "crypto/Error.h"

namespace orvane::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The message of the error of type E that work throws, or "no error"; an error of another
// type goes on.
template <typename E = Error>
std::string MessageOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const E& error) {
        return error.what();
    }
    return "no error";
}

// The user and group "nobody", for the file modes that root would ignore.
inline constexpr uid_t kNobody = 65534;
// Runs action in a forked child that has become "nobody" (only root can) and returns what it
// returned there, or what went wrong ("could not become nobody", "no pipe", "no child").
std::string AsNobody(const std::function<std::string()>& action);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Descriptors open in this process (to show that failures close their files).
int OpenDescriptorCount();

}  // namespace orvane::test
