// The library's one logging call. Every unit reports through it, with the
// unit's prefix in the text ("PARTITION: ", "IDXACT2: ", ...).
#pragma once

#include "zefreader.h"

enum LogLevel : int {
    LOG_DEBUG = ZEF_LOG_DEBUG,
    LOG_INFO = ZEF_LOG_INFO,
    LOG_WARNING = ZEF_LOG_WARNING,
    LOG_ERROR = ZEF_LOG_ERROR,
    LOG_CRITICAL = ZEF_LOG_CRITICAL,
};

// Hands level, format and arguments to the current callback (by default the
// library's handler: threshold, kept log and log file).
void log_message(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// For tests: puts the logger back into its state at load (threshold -1,
// default handler, not initialised, no file, empty kept log).
void log_reset_for_tests();
