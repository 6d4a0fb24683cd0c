#pragma once
// The defaults of new databases, kept in the program's DEFAULTS folder: a copy of one
// project's header (read when the project menu makes a new header) and of its whole parameter
// table (read when table creation makes a new POPPM). Both copies are tables of the schema
// made through the engine, so a logo and every setting come over whole.

#include <QString>

namespace voltrell::store {

class DataFolder;

// Replaces the defaults in `defaults` with the header of `project` from the data folder's
// POPPJ (that record alone) and every visible record of its POPPM, without the date of the
// last backup. False when either copy
// could not be made (the header is missing, a file cannot be replaced or written); an earlier
// copy is then not taken for the new one.
bool saveDefaults(const DataFolder& data, const DataFolder& defaults, const QString& project);

}  // namespace voltrell::store
