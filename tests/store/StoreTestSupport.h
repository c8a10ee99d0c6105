// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the store tests share: the independent oracle (tests/oracle) and the helpers of
// tests/support.
#include "StoreOracle.h"
#include "tests/support/Errors.h"
#include "tests/support/FileSteps.h"
#include "tests/support/Files.h"
#include "tests/support/Nobody.h"
#include "tests/support/Settings.h"
