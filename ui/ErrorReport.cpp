// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ErrorReport.h"

#include <cstdio>
#include <exception>

#include "front/Charset.h"
#include "ui/ModalHost.h"

namespace orvane {

std::string ErrorReportText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + '.';
    }
    return message;
}

void ReportCurrentException(QWidget* parent) noexcept {
    try {
        std::string message;
        try {
            throw;
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
            message = "Unknown failure";
        }
        CurrentModalHost().ShowError(parent, FromWindows1252(ErrorReportText(message)));
    } catch (...) {
        // Showing the report itself failed (out of memory, most likely): the terminal is all
        // that is left to tell.
        std::fputs("Orvane: a failure could not be reported\n", stderr);
    }
}

}  // namespace orvane
