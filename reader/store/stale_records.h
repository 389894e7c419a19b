// Records of an earlier recording in a file the writer reused.
//
// The writer takes a file of the partition size that is there already as it
// is, without clearing it: it writes its header and its records from the
// start, over what was there. When it is killed in such a file, the bytes
// after its last record are the earlier recording's: the rest of a record it
// wrote over, then whole records. The earlier recording ended before the new
// one began, so each of its records is earlier than the new recording's
// first record in the file, and damaged bytes (the rest of the record
// written over) part them from the new records. The new recording's own
// records, even after damage from the disk, are soon later than its first.
//
// The rule: the records of the file's own recording are the run from its
// first record up to the first damaged bytes, every record not earlier than
// the file's first record, and every record that follows one of those
// without bytes between them. The records after the last of them, behind
// damaged bytes (all of them earlier than the first record, then), are an
// earlier recording's. Not told apart this way: a new recording that wrote
// no record into the file, or whose last record ends exactly where an earlier
// one begins (its file keeps the earlier records); and a file of its own
// recording that spans less time than its records' arrival order jumbles,
// damaged inside (a record after the damage, stamped before the first, with
// only such records after it, is left out).
#pragma once

#include <cstddef>
#include <vector>

#include "store/record_scan.h"

// The number of records of `found` (whole records in file order) that
// belong to the file's own recording; the records after them are an earlier
// recording's. All of them when there is none.
size_t records_of_this_recording(record_scan::FileBytes& bytes, const std::vector<record_scan::Found>& found);
