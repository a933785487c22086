#pragma once
// The browser control's one exception: a form or field that the document does not hold,
// or a navigation that cannot start.
#include <stdexcept>
#include <string>

class TBrowserError : public std::runtime_error {
public:
    explicit TBrowserError(const std::string &what) : std::runtime_error(what) {}
};
