#pragma once
// The character fields of a table as the windows show them: conversion between
// the table's code page and the windows' text.

#include <QString>
#include <string>
#include <string_view>

#include "engine/table.h"

namespace voltrell::store {

// A character field of the current record as text (blanks kept).
QString fieldText(const engine::Table& table, std::string_view field);
// Text in the table's code page; throws EngineError (InvalidValue) for a character the page
// cannot hold.
std::string tableBytes(const engine::Table& table, const QString& text);

}  // namespace voltrell::store
