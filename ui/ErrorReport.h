// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

class QWidget;

namespace orvane {

// The application error report: every failure that a command does not catch ends the command
// and is shown here (stop icon, caption "Orvane", one OK button); the program goes on.
//
// Qt's event loop is not exception-safe, so no exception may leave an event handler. Every
// binding of a window (button, menu entry, key, double click, a dialog's own buttons) runs its
// handler through RunReported, which is the one place where failures are caught and reported.

// The report's text for a failure's message (bytes in Windows-1252): the message with a full
// stop added when it is not empty and its last character sorts after "." in character code
// order, so "File not found" ends in "." and "Terminating..." is left as it is.
std::string ErrorReportText(const std::string& message);

// Shows the report for the exception being handled; call it only inside a catch block.
void ReportCurrentException(QWidget* parent) noexcept;

// Runs handler; a failure it lets through is reported and goes no further.
template <typename Handler>
void RunReported(QWidget* parent, Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ReportCurrentException(parent);
    }
}

}  // namespace orvane
