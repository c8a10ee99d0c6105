#pragma once

#include <string>
#include <vector>

namespace orvane {

// The names of a store in file order, plain text: every byte they leave behind is wiped, when
// the list grows and when it goes.
class NameList {
public:
    NameList() = default;
    ~NameList();
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;

    // Takes name's bytes and leaves name wiped.
    void Append(std::string& name);
    const std::vector<std::string>& names() const { return names_; }
    std::size_t size() const { return names_.size(); }

private:
    std::vector<std::string> names_;
};

}  // namespace orvane
