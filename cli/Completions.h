// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The shell completions of orvane-cli, made from its command table (Commands(), CommonOptions()),
// so that a command or option added to the table is completed without more ado. An option's
// value is completed by its value name: FILE as a file, FOLDER as a folder, any other not at all.
namespace orvane::cli {

// A script for bash (bash-completion's completions folder, or sourced), zsh (an fpath folder,
// as _orvane-cli) and fish (its vendor_completions.d, as orvane-cli.fish).
QString BashCompletion();
QString ZshCompletion();
QString FishCompletion();

}  // namespace orvane::cli
